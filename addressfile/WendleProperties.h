#pragma once
// Library settings and properties of libwendle shared by several exports.

#include <string>
#include <vector>

// UseSockets, TcpHost, TcpPort: true when the name is one of them.
bool SetLibrarySetting(const char* name, const char* value);
// UseSockets, TcpHost, TcpPort, OpenArfs, OpenArfPaths: true with the value.
bool GetLibrarySetting(const char* name, std::string& value);
// The reference files of the configuration (section ARF, its wildcards and
// its country sub-sections) with their directories.
void GetConfiguredArfs(std::vector<std::string>& names, std::vector<std::string>& directories);
// Switches an id to another reference file (property OpenARF).
int ChangeArf(int id, int openType, const char* arf);
// Makes the geocode-file library drop the files it holds open.
void UnloadGeocodeFiles();
