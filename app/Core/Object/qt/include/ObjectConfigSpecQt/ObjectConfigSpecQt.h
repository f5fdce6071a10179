#pragma once

// The windows' forms of the object keys: each key's text as a QString, made once.

#include <QString>

#include "ObjectConfigSpec/ObjectConfigSpec.h"

namespace ObjectConfigSpecQt {
// The key's text; an empty string for a value outside the table.
const QString& text(ObjectConfigSpec::Key key);
}  // namespace ObjectConfigSpecQt
