#include "OrviContextMenu/ContextMenuModel.h"

#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <memory>
#include <string>

#include "orvi/Error.h"
#include "orvi/List.h"

namespace {

namespace Model = Orvi::ContextMenuModel;
using Orvi::List;
using Orvi::OrviContextMenuItemInfo;
using Entry = Model::Entry;

// Owns the records and lists of one test's menus. Separators are default records; items carry
// only an id and their enabled flag.
class MenuListBuilder {
public:
    List* NewList() {
        lists.push_back(std::make_unique<List>());
        EXPECT_TRUE(lists.back()->Construct());
        return lists.back().get();
    }
    OrviContextMenuItemInfo* Separator(List* list) { return Add(list, OrviContextMenuItemInfo()); }
    OrviContextMenuItemInfo* Item(List* list, int id, bool enabled = true) {
        return Add(list, OrviContextMenuItemInfo(id, nullptr, enabled));
    }
    OrviContextMenuItemInfo* Sub(List* list, int id, List* sub, bool enabled = true) {
        auto* r = Item(list, id, enabled);
        r->subItems = sub;
        return r;
    }
    OrviContextMenuItemInfo* Add(List* list, const OrviContextMenuItemInfo& r) {
        records.push_back(r);
        list->Add(&records.back());
        return &records.back();
    }

    std::deque<OrviContextMenuItemInfo> records;  // stable addresses
    std::deque<std::unique_ptr<List>> lists;
};

// "s" a separator, "i<id>" an item ("x" greyed), "m[...]" a sub-menu.
std::string Describe(const std::vector<Entry>& entries) {
    std::string out;
    for (const Entry& e : entries) {
        if (!out.empty()) out += ' ';
        switch (e.kind) {
            case Entry::SEPARATOR:
                out += "s";
                break;
            case Entry::ITEM:
                out += (e.enabled ? "i" : "x") + std::to_string(e.itemId);
                break;
            case Entry::SUBMENU:
                out += "m[" + Describe(e.children) + "]";
                break;
        }
    }
    return out;
}

TEST(ContextMenuModel, RecordDefaults) {
    OrviContextMenuItemInfo separator;
    EXPECT_TRUE(separator.isSeparator);
    EXPECT_EQ(separator.id, -1);
    EXPECT_TRUE(separator.enabled);
    EXPECT_EQ(separator.imageId, -1);
    EXPECT_EQ(separator.subItems, nullptr);
    OrviContextMenuItemInfo item(7, 3, 4, 5, nullptr, false);
    EXPECT_FALSE(item.isSeparator);
    EXPECT_EQ(item.imageId, 3);
    EXPECT_EQ(item.imageId3, 5);
    EXPECT_FALSE(item.enabled);
}

TEST(ContextMenuModel, EntryOrder) {
    MenuListBuilder b;
    List* dflt = b.NewList();
    b.Separator(dflt);
    EXPECT_EQ(Describe(Model::Build(dflt)), "s");

    // Plain entries go to position id + 1.
    List* l = b.NewList();
    b.Separator(l);
    b.Separator(l);
    b.Item(l, 0);
    EXPECT_EQ(Describe(Model::Build(l)), "s i0 s");

    // Ids at or past the count keep list order (the program's ids start at 59400).
    List* program = b.NewList();
    b.Item(program, 59400);
    b.Separator(program);
    b.Item(program, 59401, false);
    EXPECT_EQ(Describe(Model::Build(program)), "i59400 s x59401");

    // Id -1 goes first; ids below that, and INT_MAX - 1, append.
    List* odd = b.NewList();
    b.Separator(odd);
    b.Item(odd, -1);
    b.Item(odd, -5);
    b.Item(odd, INT_MIN);
    b.Item(odd, INT_MAX - 1);
    EXPECT_EQ(Describe(Model::Build(odd)),
              "i-1 s i-5 i" + std::to_string(INT_MIN) + " i" + std::to_string(INT_MAX - 1));
}

TEST(ContextMenuModel, IntMaxHasNoCommandAndIsLeftOut) {
    MenuListBuilder b;
    List* l = b.NewList();
    b.Item(l, 5);
    b.Item(l, INT_MAX);
    b.Item(l, 70000);
    EXPECT_EQ(Describe(Model::Build(l)), "i5 i70000");
}

TEST(ContextMenuModel, SubMenus) {
    MenuListBuilder b;
    List* sub = b.NewList();
    b.Item(sub, 1);
    b.Separator(sub);
    b.Item(sub, 2, false);
    List* l = b.NewList();
    b.Item(l, 100);
    b.Sub(l, 101, sub);
    b.Sub(l, 102, sub, false);  // disabled: one greyed entry, no sub-items
    List* empty = b.NewList();
    b.Sub(l, 103, empty);  // an empty sub-list is a plain entry
    EXPECT_EQ(Describe(Model::Build(l)), "i100 m[i1 s x2] x102 i103");
}

TEST(ContextMenuModel, NullRecordEndsItsList) {
    MenuListBuilder b;
    List* sub = b.NewList();
    b.Item(sub, 10);
    sub->Add(static_cast<void*>(nullptr));
    b.Item(sub, 11);
    List* l = b.NewList();
    b.Item(l, 100);
    b.Sub(l, 101, sub);
    l->Add(static_cast<void*>(nullptr));
    b.Item(l, 102);
    EXPECT_EQ(Describe(Model::Build(l)), "i100 m[i10]");
    EXPECT_TRUE(Model::Build(nullptr).empty());
}

TEST(ContextMenuModel, FindIsDepthFirstAndSkipsSubMenuRecords) {
    MenuListBuilder b;
    List* sub = b.NewList();
    sub->Add(static_cast<void*>(nullptr));  // skipped inside a sub-list
    auto* inner = b.Item(sub, 7);
    b.Item(sub, 8);
    List* l = b.NewList();
    auto* subRecord = b.Sub(l, 8, sub);  // its own id is never compared
    auto* later = b.Item(l, 7);
    EXPECT_EQ(Model::Find(l, 7), inner);
    EXPECT_NE(Model::Find(l, 8), subRecord);
    EXPECT_EQ(Model::Find(l, 8)->id, 8);
    EXPECT_EQ(Model::Find(l, 99), nullptr);
    EXPECT_EQ(Model::Find(nullptr, 7), nullptr);
    (void)later;

    // A null top-level record ends the search.
    List* top = b.NewList();
    top->Add(static_cast<void*>(nullptr));
    b.Item(top, 1);
    EXPECT_EQ(Model::Find(top, 1), nullptr);
    // ... but not the top-level enabled query, which skips it.
    EXPECT_TRUE(Model::IsTopLevelEnabled(top, 1));
}

TEST(ContextMenuModel, TopLevelQueries) {
    MenuListBuilder b;
    List* sub = b.NewList();
    b.Item(sub, 5);
    List* l = b.NewList();
    b.Separator(l);
    b.Sub(l, 4, sub);
    b.Item(l, 6, false);
    EXPECT_FALSE(Model::IsTopLevelEnabled(l, 5));  // only inside the sub-menu
    EXPECT_TRUE(Model::IsTopLevelEnabled(l, 4));
    EXPECT_FALSE(Model::IsTopLevelEnabled(l, 6));
    EXPECT_FALSE(Model::IsTopLevelEnabled(nullptr, 6));
    EXPECT_EQ(Model::CountTopLevel(l), 3);
    EXPECT_EQ(Model::CountTopLevel(nullptr), 0);
}

TEST(ContextMenuModel, ThousandLevelsAndLoops) {
    MenuListBuilder b;
    List* top = b.NewList();
    List* level = top;
    for (int depth = 0; depth < 1000; ++depth) {
        List* next = b.NewList();
        b.Sub(level, 10000 + depth, next);
        level = next;
    }
    b.Item(level, 42);
    auto entries = Model::Build(top);
    int depth = 0;
    const std::vector<Entry>* at = &entries;
    while (at->size() == 1 && (*at)[0].kind == Entry::SUBMENU) {
        at = &(*at)[0].children;
        ++depth;
    }
    EXPECT_EQ(depth, 1000);
    ASSERT_EQ(at->size(), 1u);
    EXPECT_EQ((*at)[0].itemId, 42);
    ASSERT_NE(Model::Find(top, 42), nullptr);

    // A sub-list that holds itself is left out rather than followed for ever.
    List* loop = b.NewList();
    b.Item(loop, 1);
    b.Sub(loop, 2, loop);
    EXPECT_EQ(Describe(Model::Build(loop)), "i1");
    EXPECT_EQ(Model::Find(loop, 3), nullptr);
    EXPECT_EQ(Model::Find(loop, 1)->id, 1);
}

TEST(ContextMenuModel, KeepsTheCallersLastError) {
    MenuListBuilder b;
    List unconstructed;
    List* l = b.NewList();
    b.Sub(l, 1, &unconstructed);
    Orvi::Error::SetError(0);
    EXPECT_EQ(Describe(Model::Build(l)), "i1");
    EXPECT_EQ(Model::CountTopLevel(&unconstructed), 0);
    EXPECT_EQ(Orvi::Error::GetError(), 0u);
}

}  // namespace
