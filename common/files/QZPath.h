#pragma once

// A path held as UTF-8 text; "/" is the only separator. Built from and given
// back as byte or wide strings.

#include <string>

class QZ_Path {
  public:
    QZ_Path() {}
    QZ_Path(const QZ_Path& other) = default;
    QZ_Path(const std::string& text) : sPath(text) {}
    QZ_Path(const std::wstring& text) : sPath(ConvertFromOtherType(text)) {}
    QZ_Path(const char* text) : sPath(text ? text : "") {}
    QZ_Path(const wchar_t* text) : sPath(text ? ConvertFromOtherType(text) : std::string()) {}

    QZ_Path& operator=(const QZ_Path& other) = default;
    QZ_Path& operator=(const std::string& text);
    QZ_Path& operator=(const std::wstring& text);
    QZ_Path& operator=(const char* text);
    QZ_Path& operator=(const wchar_t* text);

    // Appends with no separator inserted. The pointer forms need a non-null pointer.
    QZ_Path& operator+=(const QZ_Path& other);
    QZ_Path& operator+=(const std::string& text);
    QZ_Path& operator+=(const std::wstring& text);
    QZ_Path& operator+=(const char* text);
    QZ_Path& operator+=(const wchar_t* text);

    QZ_Path& AddTrailingPathDivider();
    void Clear() { sPath.clear(); }
    const QZ_Path& Native() const { return *this; }
    const char* c_str() const { return sPath.c_str(); }
    std::string String() const { return sPath; }
    std::wstring WString() const { return ConvertToOtherType(sPath); }
    bool Empty() const { return sPath.empty(); }

    int Compare(const QZ_Path& other) const { return sPath.compare(other.sPath); }
    bool operator==(const QZ_Path& other) const { return Compare(other) == 0; }
    bool operator!=(const QZ_Path& other) const { return Compare(other) != 0; }

    QZ_Path ExtractFilePath() const;
    QZ_Path ExtractFileName() const;
    QZ_Path ExtractExtension() const;
    QZ_Path RemoveExtension() const;
    bool IsAbsolutePath() const { return !sPath.empty() && sPath[0] == '/'; }

    // The UTF-8 encoding of wide text, and the decoding of path text: strict
    // UTF-8, else Windows-1252.
    static std::string ConvertFromOtherType(const std::wstring& text);
    static std::wstring ConvertToOtherType(const std::string& text);

  private:
    std::string sPath;
};

QZ_Path operator+(const QZ_Path& a, const QZ_Path& b);
