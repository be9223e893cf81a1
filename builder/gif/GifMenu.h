#pragma once

// The GIF menu of ambrec (main-menu item 7) and the registration of the
// geocode-file jobs of its command line and main menu.

// Runs the menu until the user leaves it: 0.
int GifMenu();
// "-g", "--derive-gif", "--extract-gif", "--extract-gif-binary",
// "--extract-latlong-binary[-merge]", "--index-gif" and main-menu item 7.
void RegisterGifJobs();
// The menu that item 13 opens (creating a GIF from shape files), set by the
// program that has it; without one the item says it is not available.
void SetGifFromShapeFilesMenu(int (*menu)());
