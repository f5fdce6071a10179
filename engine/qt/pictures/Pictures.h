#pragma once

#include <QPainter>
#include <QRectF>
#include <span>
#include <vector>

namespace KavelPictures {

// One picture of the resource trees: drawn by `draw` into a transparent premultiplied image of
// width x height and stored as "<set>/<type>/<key>.png" (":/<set>/<type>/<key>.png" at run
// time). The set "orvi" holds the engine's own copies, "kavel" the program's pictures; a numbered
// resource has its decimal id as key, a named one its name in capitals.
struct Picture {
    const char* set;
    const char* type;
    const char* key;
    int width;
    int height;
    void (*draw)(QPainter& painter, const QRectF& area);
};

// Each file of pictures registers its table with one object of this class at namespace scope;
// the generator draws every registered table.
class PictureTable {
public:
    explicit PictureTable(std::span<const Picture> pictures);
    static const std::vector<std::span<const Picture>>& All();
};

}  // namespace KavelPictures
