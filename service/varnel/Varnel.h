#pragma once

// The upload batch: POST "/rest/varnel" with a multipart/form-data body that
// holds an address file (delimited text, or a zip archive of one) and the
// options of a mail lodgement. The file is saved in a work directory of its
// own, its layout and address fields discovered, its records standardised
// into Output.txt, the lodgement reports written by the report library, and
// the result files sent back as asked (zip, multipart, or Base64 in JSON).

struct soap;

int ReplyToVarnel(struct soap* soap, const char* path);
// Sets up the work-directory base and the upload bound from the settings, and
// removes the work directories that a killed service left there.
void InitVarnel();
// True for "true" or "on" in any case, or exactly "1".
bool IsTrueText(const char* text);
// Fills the frame's slot of the upload batch.
void InstallVarnelHandlers();
