#pragma once

// The UI toolkit's registration block: the name tables of its enumerations, for the skin and the
// text streams. Get-or-create, so running it again changes nothing. The skin documents and
// constants the toolkit needs are queued with the skin's standard start-up actions, not here.

namespace tev {

void register_ui_types();

} // namespace tev
