#pragma once

#include <functional>

namespace Orvi {

class OrviControlBase;
class OrviControlTextBox;
class PageDoc;

// Makes a new, constructed text-box control for the page; null when it cannot. The view makes
// its text-box controls through the maker set here (tests set one that counts them); without
// one it makes OrviControlTextBox.
using ViewTextBoxControlMaker = std::function<OrviControlTextBox*(PageDoc* page)>;
void SetViewTextBoxControlMaker(ViewTextBoxControlMaker maker);
OrviControlTextBox* MakeViewTextBoxControl(PageDoc* page);

// The text-box control a control is (control type 1); null for other controls.
OrviControlTextBox* TextBoxOf(OrviControlBase* control);

}  // namespace Orvi
