#pragma once

// Standardising projects in their two forms: the project file (INI text, the
// sections QZStandardiser, Process1-999 and ReportSpec1-999) and the JSON the
// web UI edits ({"spec":{...,"processes":[...],"reports":[...]}}). Only those
// three kinds of sections are carried; their keys go over by name.

#include <string>

struct soap;

// "Name" -> "name", but a key whose second character is an upper-case ASCII
// letter keeps its form ("ARF" stays); UpperFirstLetter is the reverse.
std::string LowerFirstLetter(const std::string& key);
std::string UpperFirstLetter(const std::string& key);

// "[" name "]" and a line feed.
std::string IniSectionHeader(const std::string& name);

// The JSON of a project text (up to its first zero byte); "" when the text
// holds nothing of the three kinds of sections. Never fails.
std::string ProjectIniToJson(const std::string& ini);

// The project text of a JSON object whose members are the project's settings,
// "processes" and "reports"; an object whose one member is the object "spec"
// (what ProjectIniToJson gives) stands for that object. False with the message
// when the text is no JSON object, a key is not made of [A-Za-z0-9_], or a
// list holds more than 999 entries. Values lose line breaks (a blank each) and
// other control characters, so that a value stays on its line.
bool ProjectJsonToIni(const std::string& json, std::string& ini, std::string& message);

// POST projects/ini/stan and projects/converters/stan/to_ist: the project
// text of the JSON body.
int ReplyJsonToIni(struct soap* soap, const std::string& kind);
