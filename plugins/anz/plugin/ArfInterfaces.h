#pragma once

// The plug-in interface of the address-file library, as this plug-in
// implements it. (To be replaced by the address-file library's own header.)

class IArfDb {
public:
    IArfDb() = default;
    virtual ~IArfDb() = default;
    virtual void Release() const = 0;
    virtual const char* ArfPath() const = 0;
    virtual const char* CountryCode() const = 0;
    virtual int& OpenCount() = 0;
    virtual int GetOpenType() const = 0;
    virtual int Open(const char* directory, int openType, char* error, unsigned long errorSize) = 0;
    virtual void Close() = 0;
    virtual int DoOther(const char* command, char* output, int size) = 0;
};
