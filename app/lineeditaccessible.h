// The text a screen reader reads of a line edit, answered without the toolkit's own.

#pragma once

namespace rv {

// Makes assistive tools see every single-line text box (QLineEdit) through
// text and editable-text interfaces of the program's own, whose answers end
// at every offset (the toolkit's own look for the next word or sentence
// forever at the end of the text). Call before the first box is made; any
// number of times, it installs once.
void installLineEditAccessibility();

} // namespace rv
