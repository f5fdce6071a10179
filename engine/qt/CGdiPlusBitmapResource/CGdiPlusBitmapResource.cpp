#include "orvi/CGdiPlusBitmapResource.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <mutex>

#include "orvi/Handle.h"

// The engine's pictures live in the library's own resource data; naming its initialiser keeps
// it linked in when the engine is linked statically.
static void RegisterEnginePictures() {
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(orvi_pictures); });
}

namespace Orvi {
namespace {

constexpr FailSite kFail{"[OrviSDK-engine] CGdiPlusBitmapResource: ", 0};

// Pictures larger than this a side are refused before they are decoded.
constexpr int kMaxPictureSide = 16384;

QString TypeFolder(const char16_t* type) {
    return QString::fromUtf16(type).toUpper();
}

QString NameOf(const char16_t* name) {
    QString text = QString::fromUtf16(name);
    // "#5140" names the numbered resource 5140.
    if (text.size() > 1 && text[0] == u'#') {
        bool number = false;
        const uint id = text.mid(1).toUInt(&number);
        if (number) return QString::number(id);
    }
    return text.toUpper();
}

// Reads and decodes one resource; a null image when it is missing, empty or not a picture.
QImage Decode(const QString& path) {
    QFile file(path);
    if (!file.exists() || file.size() <= 0 || !file.open(QIODevice::ReadOnly)) return QImage();
    QImageReader reader(&file);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
        return QImage();
    QImage image = reader.read();
    if (image.isNull()) return image;
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Pictures of the resource data (paths starting ":") cannot change while the process runs: each
// small one (an icon or a button face, most of what windows load) is decoded once and shared
// after (QImage copies share their pixels until written). Larger ones are decoded each time, so
// that the cache stays small.
constexpr qint64 kMaxSharedPicturePixels = 256 * 256;

QImage DecodeShared(const QString& path) {
    if (!path.startsWith(u':')) return Decode(path);
    static std::mutex mutex;
    static QHash<QString, QImage> shared;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = shared.constFind(path);
        if (it != shared.constEnd()) return *it;
    }
    QImage image = Decode(path);
    if (!image.isNull() && qint64(image.width()) * image.height() <= kMaxSharedPicturePixels) {
        std::lock_guard<std::mutex> lock(mutex);
        shared.insert(path, image);
    }
    return image;
}

}  // namespace

class CGdiPlusBitmapResourceImpl {
public:
    QImage image;
};

CGdiPlusBitmapResource::CGdiPlusBitmapResource() = default;
CGdiPlusBitmapResource::~CGdiPlusBitmapResource() = default;

bool CGdiPlusBitmapResource::Construct() {
    if (!ORVI_CONSTRUCT_BODY(m_impl, kFail)) return false;
    RegisterEnginePictures();
    return true;
}

bool CGdiPlusBitmapResource::Load(const char16_t* name, const char16_t* type, const char* module) {
    if (!m_impl) return false;
    m_impl->image = QImage();
    if (!name || !type || !*name || !*type) return false;
    const QString folder = TypeFolder(type);
    const QString key = NameOf(name);
    // A name or type is one step inside its root, never a path out of it.
    if (folder.contains(u'/') || key.contains(u'/') || folder.contains(u'\\') ||
        key.contains(u'\\'))
        return false;
    QString file = '/' + folder + '/' + key;
    bool numberedType = false;
    folder.toUInt(&numberedType);
    if (!numberedType) file += '.' + folder.toLower();

    if (module) {
        m_impl->image = DecodeShared(QString::fromUtf8(module) + file);
    } else {
        // A picture the program carries shadows the engine's copy, even one it cannot decode.
        const QString program = QString::fromUtf8(kProgramModule) + file;
        m_impl->image = QFile::exists(program)
                            ? DecodeShared(program)
                            : DecodeShared(QString::fromUtf8(kEngineModule) + file);
    }
    return !m_impl->image.isNull();
}

bool CGdiPlusBitmapResource::Load(unsigned id, const char16_t* type, const char* module) {
    const std::u16string name = QString::number(id).toStdU16String();
    return Load(name.c_str(), type, module);
}

bool CGdiPlusBitmapResource::Load(unsigned id, unsigned type, const char* module) {
    const std::u16string typeName = QString::number(type).toStdU16String();
    return Load(id, typeName.c_str(), module);
}

const QImage* CGdiPlusBitmapResource::GetGdiplusBitmap() const {
    if (!m_impl || m_impl->image.isNull()) return nullptr;
    return &m_impl->image;
}

}  // namespace Orvi
