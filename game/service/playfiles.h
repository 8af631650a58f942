#pragma once

// The files that the main menu, Play's loading and the map show, loaded before the title: one that
// is missing or damaged stops the start with the file named, as the start's own files do, rather
// than end the game once it is played (the leaving of the menu unsaved, the map with no room).

namespace tev {

// The main menu with its dialogs, the talk dialog, the load frame, the map frame with its menu (its
// map picture and marks strictly) and every thing's picture for the knapsack on the map; a screen
// the skin does not describe is left out. Needs the game data; throws the resource manager's error
// for the first file that cannot be loaded.
void load_play_files();

} // namespace tev
