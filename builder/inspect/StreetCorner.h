#pragma once

// The corner where two streets of a locality meet, from the geocodes of
// their points in the ARF's geocode file "LatLong", computed by the outside
// geocode-file library.

// Asks for a locality and two of its streets, again and again: 0 when the
// operator stops choosing, or the code of the step that failed. library:
// the library file (tests); null for libvarley.
int FindStreetCornerCoordinates(const char* library = nullptr);
