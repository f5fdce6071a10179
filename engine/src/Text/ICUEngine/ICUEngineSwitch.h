#pragma once

// Inside the engine only: drives the paths the engine takes when ICU is not available. Never
// part of the shipped library's interface.

namespace Orvi {

// While set, ICUEngine answers both tables as null, as without ICU.
void SetICUTablesEmptiedForTest(bool emptied);

// Empties both tables while it lives.
class ICUTablesEmptiedForTest {
public:
    ICUTablesEmptiedForTest() { SetICUTablesEmptiedForTest(true); }
    ~ICUTablesEmptiedForTest() { SetICUTablesEmptiedForTest(false); }
    ICUTablesEmptiedForTest(const ICUTablesEmptiedForTest&) = delete;
    ICUTablesEmptiedForTest& operator=(const ICUTablesEmptiedForTest&) = delete;
};

}  // namespace Orvi
