#pragma once

// The console menus of the shape files: the "Shape File menu" (viewers, the
// grid index, GeoJSON, dBASE records) of the main menu's item 14, and the
// "GIF from Shape File menu" (the steps of the shapes-to-GIF run on a
// chosen spec). Both return 0.

int ShapeFileMenu();
int GifFromShapeFileMenu();
