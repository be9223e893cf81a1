// Typed text from other keyboards, phones and word processors in its plain
// form: no-break and other wide blanks, dashes, curly quotes and
// apostrophes, full-width forms and accented Latin letters become their
// ASCII forms (an em dash, which parts words, a comma), and invisible marks
// (zero-width blanks, soft hyphens, byte order marks) go, so that readers of
// typed addresses see the characters they know.
#pragma once

#include <string>

// Folds text in place and tells whether anything changed. Pure ASCII text
// costs one scan and is left alone. utf8: the text is UTF-8. Otherwise it is
// Windows-1252, unless it is valid UTF-8 holding a sequence of two or more
// bytes (a line sent as UTF-8 by a caller that did not say so): then it is
// read as UTF-8. Characters without a plain form stay as they are.
bool FoldKeyboardMarks(std::string& text, bool utf8);
