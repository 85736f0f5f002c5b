// Installs the viewing box's accessible interface.

#pragma once

namespace rv {

// Makes assistive tools see every viewing box through its own text and
// editable-text interfaces. Call any number of times; installs once.
void installViewBoxAccessibility();

} // namespace rv
