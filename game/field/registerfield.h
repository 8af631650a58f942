#pragma once

// game/field's registration block: the field's classes, each with its registered base, in their
// fixed order. register_all reaches it through its weak reference; test executables of the field
// call it themselves. Running it again changes nothing.

namespace tev {

void register_field_types();

} // namespace tev
