#pragma once

// Paths in the game's notices. A notice's text box wraps only at spaces and never splits a word,
// and a path is one long word: one wider than the box would reach out of the notice. Such a path
// is shortened from its start behind "…", whole folders first, to the box's width in its font;
// the error channel has already named it in full.

#include <string>

namespace tev {

class Font;
class MessageDialog;

// The path itself when it fits the width; else its end that fits behind "…".
std::string fit_path(const std::string& path, const Font& font, int width);
// The dialog's text variable `key` set to the path as its legend's text shows it: fitted to the
// width of the legend's text sprite (its control's when it has none of its own), or as it is when
// the legend shows no text.
void set_path_var(MessageDialog& dialog, const std::string& key, const std::string& path);

} // namespace tev
