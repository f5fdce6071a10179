/*
 * Reads the small side parts of a package into plain records with one tag scan per part. Each
 * reader builds a start and an end handler over its record, and ScanSidePart passes them to the
 * scanner, with a prefix filter for some parts. For repeated elements, a start tag resets a
 * "current" entry in the record, attributes fill it, and the end tag appends a copy to a list, so
 * the current entries are working state between handler calls. The lists are not cleared first, so
 * reading into a used record adds to it. The parse functions open the part by path and return 0
 * whatever the scan gave.
 */
#include "ZbkSideParts/ZbkSideParts.h"

#include <array>

#include "ZbkSideParts/ZbkSideParts_p.h"
#include "ZbkTagScanner/ZbkName_p.h"
#include "ZbkTagScanner/ZbkTagScanner.h"
#include "orvi/Log.h"

namespace ZbkConvert {

namespace {

// The filter has to cover every tag the handlers in ReadZbkMaster test; a tag newly handled there
// needs its prefix here too. kv:pagePr and v:imagedata have no closing entry because the end
// handler does nothing for them.
const std::vector<std::string_view> kMasterPrefixes = {
    "<kv:pagePr", "<v:imagedata", "<kv:page", "<kv:KavelObj", "</kv:page", "</kv:KavelObj"};
const std::vector<std::string_view> kFontPrefixes = {"<kv:font", "</kv:font"};
const std::vector<std::string_view> kNumberingPrefixes = {"<kv:bulletOrgType",
                                                          "</kv:bulletOrgType"};

// Calls f with the name and value of the first element.count attributes, in stored order. A
// callback that relies on an earlier attribute therefore depends on the order in which they are
// stored.
template <typename F>
void ForEachAttribute(const ZbkElement& element, F f) {
    for (size_t i = 0; i < element.count; ++i)
        f(std::string_view(element.attributes[i].name),
          std::string_view(element.attributes[i].value));
}

// The side parts' handlers, called through their wrappers for every tag by its name: the parts
// are small, so one scan serves them all.
struct SidePartHandlers {
    // No names are compiled in, so the index passed to start and end means nothing here and both
    // ignore it; the handlers compare the name text themselves.
    static constexpr std::array<std::string_view, 0> kNames{};
    static constexpr bool kSkipsOthers = false;
    static constexpr bool readsEnd(unsigned) { return true; }
    // Held by reference: the handlers must outlive the scan, which they do as locals of the reader
    // that calls ScanSidePart.
    const ZbkTagHandlers& handlers;
    void start(unsigned, std::string_view name, const ZbkElement& element) {
        handlers.onStart(name, element);
    }
    void end(unsigned, std::string_view name, std::string_view text) { handlers.onEnd(name, text); }
};

// Scans part with handlers (both set), filtered when prefixes are given.
void ScanSidePart(const ZbkPartFile& part, const ZbkTagHandlers& handlers,
                  const std::vector<std::string_view>* prefixes = nullptr) {
    SidePartHandlers h{handlers};
    // The scan's result is dropped, so callers are not told of a part that was not open or a scan
    // that stopped early; the record keeps whatever was stored until then.
    ScanPart(part, h, prefixes);
}

}  // namespace

// Collects pages and the images placed on them. Pages are appended when they end, and an image
// object is attached to the page that ended last, so the order of tags in the part decides which
// page owns an image.
void ReadZbkMaster(const ZbkPartFile& part, ZbkMaster& master) {
    ZbkTagHandlers h;
    h.onStart = [&master](std::string_view name, const ZbkElement& element) {
        if (zbkIs(name, "kv:page")) {
            master.currentPage.pageNumber = 0;
            master.currentPage.images.clear();
            return;
        }
        // A fresh image for each object keeps the type and relation id of the previous one from
        // leaking into it.
        if (zbkIs(name, "kv:KavelObj"))
            master.currentImage = ZbkMasterImage();
        else if (!zbkIs(name, "kv:pagePr") && !zbkIs(name, "v:imagedata"))
            return;
        // One loop serves three tags. The type comes from the kv:KavelObj start tag, before the
        // v:imagedata inside it: with kv:insertimagetype="1" a following r:id="rId5" is stored,
        // while with "2" the r:id is ignored and the object is not added at its end.
        ForEachAttribute(element, [&](std::string_view a, std::string_view v) {
            if (zbkIs(name, "kv:pagePr") && zbkIs(a, "kv:pgNum"))
                master.currentPage.pageNumber = zbkNumber(v);
            else if (zbkIs(name, "kv:KavelObj") && zbkIs(a, "kv:insertimagetype"))
                master.currentImage.insertImageType = zbkNumber(v);
            else if (zbkIs(name, "v:imagedata") && zbkIs(a, "r:id") &&
                     master.currentImage.insertImageType == 1)
                setZbkField(master.currentImage.imageRelationId, v, 16);
        });
    };
    h.onEnd = [&master](std::string_view name, std::string_view) {
        if (zbkIs(name, "kv:page")) {
            master.pages.push_back(master.currentPage);
            // Taken from the list's size rather than counted up, so it stays right when the record
            // already held pages.
            master.pageCount = static_cast<int>(master.pages.size());
        } else if (zbkIs(name, "kv:KavelObj")) {
            // An image before any master page has ended belongs to none: it is dropped.
            if (master.currentImage.insertImageType == 1 && !master.pages.empty())
                master.pages.back().images.push_back(master.currentImage);
        }
    };
    ScanSidePart(part, h, &kMasterPrefixes);
}

// Appends one name per kv:font element. The attribute's own name is not checked, so any
// attribute's value goes to the name, and an element without attributes still adds an empty entry.
void ReadZbkFonts(const ZbkPartFile& part, ZbkFontList& fonts) {
    ZbkTagHandlers h;
    h.onStart = [&fonts](std::string_view name, const ZbkElement& element) {
        if (!zbkIs(name, "kv:font")) return;
        fonts.currentName.clear();
        ForEachAttribute(element, [&](std::string_view, std::string_view v) {
            setZbkField(fonts.currentName, v, 32);
        });
    };
    h.onEnd = [&fonts](std::string_view name, std::string_view) {
        if (zbkIs(name, "kv:font")) fonts.names.push_back(fonts.currentName);
    };
    ScanSidePart(part, h, &kFontPrefixes);
}

// Appends one target per kv:field, taken from a kv:linkTarget between its start and end tags. A
// field without one adds an empty string, which keeps the list in step with the fields.
void ReadZbkFields(const ZbkPartFile& part, ZbkFieldList& fields) {
    ZbkTagHandlers h;
    h.onStart = [&fields](std::string_view name, const ZbkElement& element) {
        if (zbkIs(name, "kv:field")) {
            fields.currentLinkTarget.clear();
        } else if (zbkIs(name, "kv:linkTarget")) {
            ForEachAttribute(element, [&](std::string_view, std::string_view v) {
                setZbkField(fields.currentLinkTarget, v, 128);
            });
        }
    };
    h.onEnd = [&fields](std::string_view name, std::string_view) {
        if (zbkIs(name, "kv:field")) fields.linkTargets.push_back(fields.currentLinkTarget);
    };
    ScanSidePart(part, h);
}

void ReadZbkSettings(const ZbkPartFile& part, ZbkSettings& s) {
    ZbkTagHandlers h;
    h.onStart = [&s](std::string_view name, const ZbkElement& element) {
        // Cleared before the attributes are read, so a record without r:id appends an empty id
        // instead of repeating the previous one.
        if (zbkIs(name, "kv:kavelRecord")) s.currentRecordId.clear();
        ForEachAttribute(element, [&](std::string_view a, std::string_view v) {
            // Password, record and zoom are handled before the kv:val test below because they also
            // use, or only use, other attributes. Each returns even when nothing matched, so the
            // later branches see none of their attributes.
            if (zbkIs(name, "kv:password")) {
                if (zbkIs(a, "kv:val"))
                    setZbkField(s.password, v, 128);
                else if (zbkIs(a, "kv:pw"))
                    setZbkField(s.pw, v, 64);
                return;
            }
            if (zbkIs(name, "kv:kavelRecord")) {
                if (zbkIs(a, "r:id")) setZbkField(s.currentRecordId, v, 16);
                return;
            }
            if (zbkIs(name, "kv:zoom")) {
                if (zbkIs(a, "kv:percent")) s.zoomPercent = zbkNumber(v);
                return;
            }
            // From here on each setting is a single kv:val, and any other attribute is ignored.
            if (!zbkIs(a, "kv:val")) return;
            if (zbkIs(name, "kv:toolbarMode"))
                setZbkField(s.toolbarMode, v, 192);
            else if (zbkIs(name, "kv:pageTag"))
                setZbkField(s.pageTag, v, 192);
            else if (zbkIs(name, "kv:pageFavorite"))
                setZbkField(s.pageFavorite, v, 192);
            else if (zbkIs(name, "kv:voiceRecord"))
                setZbkField(s.voiceRecord, v, 192);
            else if (zbkIs(name, "kv:Totalpages"))
                s.totalPages = zbkNumber(v);
            else if (zbkIs(name, "kv:defaultTabStop"))
                setZbkField(s.defaultTabStop, v, 192);
            else if (zbkIs(name, "kv:TemplateInfo"))
                setZbkField(s.templateInfo, v, 192);
            else if (zbkIs(name, "kv:MaxObjectID"))
                setZbkField(s.maxObjectId, v, 192);
            else if (zbkIs(name, "kv:Revision"))
                setZbkField(s.revision, v, 1536);
        });
    };
    h.onEnd = [&s](std::string_view name, std::string_view) {
        if (zbkIs(name, "kv:kavelRecord")) s.recordIds.push_back(s.currentRecordId);
    };
    ScanSidePart(part, h);
}

void MakeDCTStylesXml(ZbkStyles& styles, std::string_view value, std::string_view attribute,
                      std::string_view element) {
    // The views need not end in a NUL, which %s requires, so they are copied to strings, and only
    // when this log level is on.
    if (Orvi::Log::IsOn(2)) {
        const std::string a(attribute), v(value);
        ORVI_LOG(2, "", "MakeDCTStylesXml: attribute name : %s", a.c_str());
        ORVI_LOG(2, "", "MakeDCTStylesXml: attribute value : %s", v.c_str());
    }
    // Both entries are only filled here; ReadZbkStyles resets them at kv:pPr and kv:rPr and
    // appends them at the matching end tags.
    ZbkParagraphStyle& p = styles.currentParagraphStyle;
    ZbkRunStyle& r = styles.currentRunStyle;
    if (zbkIs(element, "kv:spacing")) {
        if (zbkIs(attribute, "kv:line"))
            p.lineSpacing = zbkNumber(value);
        else if (zbkIs(attribute, "kv:lineRule"))
            setZbkField(p.lineRule, value, 16);
    } else if (zbkIs(element, "kv:jc")) {
        if (zbkIs(attribute, "kv:val")) setZbkField(p.justification, value, 16);
    } else if (zbkIs(element, "kv:ind")) {
        if (zbkIs(attribute, "kv:left"))
            p.indentLeft = zbkNumber(value);
        else if (zbkIs(attribute, "kv:firstLine"))
            p.indentFirstLine = zbkNumber(value);
    } else if (zbkIs(element, "kv:bidi")) {
        if (zbkIs(attribute, "kv:val")) p.bidi = zbkNumber(value);
    } else if (zbkIs(element, "kv:rFonts")) {
        if (zbkIs(attribute, "kv:ascii")) r.font = zbkNumber(value);
    } else if (zbkIs(element, "kv:sz")) {
        if (zbkIs(attribute, "kv:val")) r.size = zbkNumber(value);
    } else if (zbkIs(element, "kv:color")) {
        // For a value of up to six hex digits the unsigned subtraction wraps and sets the top byte
        // of the low 32 bits: FF0000 becomes 0xFFFF0000 and 000000 becomes 0xFF000000.
        if (zbkIs(attribute, "kv:val")) r.color = zbkHex(value) - 0x1000000u;
    }
}

// Paragraph and run properties go to separate current entries and lists, so a kv:rPr inside a
// kv:pPr does not disturb the paragraph being filled. For kv:u, kv:i and kv:b the tag's presence
// alone sets the flag.
void ReadZbkStyles(const ZbkPartFile& part, ZbkStyles& styles) {
    ZbkTagHandlers h;
    h.onStart = [&styles](std::string_view name, const ZbkElement& element) {
        if (zbkIs(name, "kv:pPr"))
            styles.currentParagraphStyle = ZbkParagraphStyle();
        else if (zbkIs(name, "kv:rPr"))
            styles.currentRunStyle = ZbkRunStyle();
        else if (zbkIs(name, "kv:u"))
            styles.currentRunStyle.underline = true;
        else if (zbkIs(name, "kv:i"))
            styles.currentRunStyle.italic = true;
        else if (zbkIs(name, "kv:b"))
            styles.currentRunStyle.bold = true;
        else
            ForEachAttribute(element, [&](std::string_view a, std::string_view v) {
                // The value goes before the attribute name. All three arguments are string views,
                // so a swapped pair would still compile.
                MakeDCTStylesXml(styles, v, a, name);
            });
    };
    h.onEnd = [&styles](std::string_view name, std::string_view) {
        if (zbkIs(name, "kv:pPr"))
            styles.paragraphStyles.push_back(styles.currentParagraphStyle);
        else if (zbkIs(name, "kv:rPr"))
            styles.runStyles.push_back(styles.currentRunStyle);
    };
    ScanSidePart(part, h);
}

void ReadZbkNumbering(const ZbkPartFile& part, ZbkNumbering& numbering) {
    ZbkTagHandlers h;
    h.onStart = [&numbering](std::string_view name, const ZbkElement& element) {
        if (!zbkIs(name, "kv:bulletOrgType")) return;
        // An element without kv:val is appended as 0, not with the previous element's type.
        numbering.currentBulletType = 0;
        ForEachAttribute(element, [&](std::string_view a, std::string_view v) {
            if (zbkIs(a, "kv:val")) numbering.currentBulletType = zbkNumber(v);
        });
    };
    h.onEnd = [&numbering](std::string_view name, std::string_view) {
        if (zbkIs(name, "kv:bulletOrgType"))
            numbering.bulletTypes.push_back(numbering.currentBulletType);
    };
    ScanSidePart(part, h, &kNumberingPrefixes);
}

// The temporary part file lives until the read returns, so the descriptor stays open for the whole
// scan and is closed right after it. The other path entries below rely on the same lifetime.
int parseZbkMaster(const std::string& path, ZbkMaster& master) {
    ReadZbkMaster(ZbkPartFile(path), master);
    return 0;
}

int parseZbkFonts(const std::string& path, ZbkFontList& fonts) {
    ReadZbkFonts(ZbkPartFile(path), fonts);
    return 0;
}

int parseZbkFields(const std::string& path, ZbkFieldList& fields) {
    ReadZbkFields(ZbkPartFile(path), fields);
    return 0;
}

int parseZbkSettings(const std::string& path, ZbkSettings& settings) {
    ReadZbkSettings(ZbkPartFile(path), settings);
    return 0;
}

int parseZbkStyles(const std::string& path, ZbkStyles& styles) {
    ReadZbkStyles(ZbkPartFile(path), styles);
    return 0;
}

int parseZbkNumbering(const std::string& path, ZbkNumbering& numbering) {
    ReadZbkNumbering(ZbkPartFile(path), numbering);
    return 0;
}

// Strokes and their events are gathered in two levels: events are added to the current stroke as
// they are read, and the end of the stroke appends it with all of them.
int parseStrokeHistory(const std::string& path, ZbkStrokeHistory& history) {
    ZbkTagHandlers h;
    h.onStart = [&history](std::string_view name, const ZbkElement& element) {
        if (zbkIs(name, "stroke")) {
            history.currentStroke = ZbkStroke();
            ForEachAttribute(element, [&](std::string_view a, std::string_view v) {
                ZbkStroke& s = history.currentStroke;
                if (zbkIs(a, "type"))
                    s.penType = zbkNumber(v);
                else if (zbkIs(a, "color"))
                    s.color = zbkUnsigned(v);
                else if (zbkIs(a, "alpha"))
                    s.alpha = zbkNumber(v);
                else if (zbkIs(a, "width"))
                    s.width = zbkNumber(v);
                else if (zbkIs(a, "meta_state"))
                    s.metaState = zbkNumber(v);
            });
        } else if (zbkIs(name, "event")) {
            history.currentEvent = ZbkStrokeEvent();
            ForEachAttribute(element, [&](std::string_view a, std::string_view v) {
                ZbkStrokeEvent& e = history.currentEvent;
                if (zbkIs(a, "x"))
                    e.x = zbkFloat(v);
                else if (zbkIs(a, "y"))
                    e.y = zbkFloat(v);
                else if (zbkIs(a, "pressure"))
                    e.pressure = zbkFloat(v);
                else if (zbkIs(a, "event_time")) {
                    e.eventTime = zbkUnsigned(v);
                    // The event is copied as soon as its time is read, so x, y and pressure count
                    // only when they come before event_time. With x="1" y="2" event_time="10" the
                    // stored event has all three; an event without event_time is not stored.
                    history.currentStroke.events.push_back(e);
                }
            });
        }
    };
    h.onEnd = [&history](std::string_view name, std::string_view) {
        if (zbkIs(name, "stroke")) history.strokes.push_back(history.currentStroke);
    };
    ScanSidePart(ZbkPartFile(path), h);
    return 0;
}

}  // namespace ZbkConvert
