#pragma once

// Helpers that the request handlers share over the generated SOAP types:
// read-only views of a request's name/value properties in either namespace,
// accessors and allocators of the reply arrays, and the operation timer.
//
// The arrays of the first namespace (SOAP-encoded) hold the item pointer
// __ptr and the count __size; those of the second (literal) the count
// __sizeitem and the items item. The templates below take either.

#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "service/http/Connection.h"
#include "soapH.h"

// The name/value properties of a request: a first-namespace array, a
// second-namespace array (absent: no pairs) or a vector of string pairs.
class PropertyList {
  public:
    PropertyList() = default;
    explicit PropertyList(const struct ArrayOfNameValuePair* a) : ns1(a) {}
    explicit PropertyList(const struct ns2__NameValueArray* a) : ns2(a) {}
    explicit PropertyList(const std::vector<std::pair<std::string, std::string>>* v) : pairs(v) {}

    int Count() const;
    // Null when absent, or out of range.
    const char* Name(int i) const;
    const char* Value(int i) const;

  private:
    const struct ArrayOfNameValuePair* ns1 = nullptr;
    const struct ns2__NameValueArray* ns2 = nullptr;
    const std::vector<std::pair<std::string, std::string>>* pairs = nullptr;
};

// The same over wide-string pairs; names and values in UTF-8 ("" when absent).
class WPropertyList {
  public:
    WPropertyList() = default;
    explicit WPropertyList(const struct ArrayOfNameValuePair_* a) : ns1(a) {}
    explicit WPropertyList(const struct ns2__NameValueArray_* a) : ns2(a) {}

    int Count() const;
    std::string Name(int i) const;
    std::string Value(int i) const;

  private:
    const struct ArrayOfNameValuePair_* ns1 = nullptr;
    const struct ns2__NameValueArray_* ns2 = nullptr;
};

// The item pointer and count of a reply or request array of either namespace.
template <class A>
auto& SoapArrayItems(A& array) {
    if constexpr (requires { array.__ptr; })
        return array.__ptr;
    else
        return array.item;
}
template <class A>
auto& SoapArrayCount(A& array) {
    if constexpr (requires { array.__size; })
        return array.__size;
    else
        return array.__sizeitem;
}

// Allocates room for max(n, 1) items in the context and sets the count n;
// false (items null, count unchanged) when memory runs out.
template <class A>
bool AllocSoapArray(struct soap* soap, A& array, int n, int minimum = 1) {
    auto& items = SoapArrayItems(array);
    using Item = std::remove_pointer_t<std::remove_reference_t<decltype(items)>>;
    int room = n > minimum ? n : minimum;
    items = static_cast<Item*>(soap_malloc(soap, sizeof(Item) * static_cast<size_t>(room > 0 ? room : 1)));
    if (!items) return false;
    memset(static_cast<void*>(items), 0, sizeof(Item) * static_cast<size_t>(room > 0 ? room : 1));
    SoapArrayCount(array) = n;
    return true;
}

// Name/value pair i, both cleaned copies in the context.
template <class A>
void SetNameValue(struct soap* soap, A& array, int i, const char* name, const char* value) {
    auto& item = SoapArrayItems(array)[i];
    item.Name = SoapStrDup(soap, name);
    item.Value = SoapStrDup(soap, value);
}

// Fills a reply string array from a list: 0, or 26008 when the context
// cannot supply the items (the array then stays as it was).
template <class A>
int FillSoapStringArray(struct soap* soap, A& array, const std::vector<std::string>& strings) {
    int n = static_cast<int>(strings.size());
    A filled = array;
    if (!AllocSoapArray(soap, filled, n)) return 26008;
    for (int i = 0; i < n; ++i) SoapArrayItems(filled)[i] = SoapStrDup(soap, strings[static_cast<size_t>(i)]);
    array = filled;
    return 0;
}

// An empty array (no items), as every reply array that the work did not fill.
template <class A>
void EmptySoapArray(A& array) {
    SoapArrayItems(array) = nullptr;
    SoapArrayCount(array) = 0;
}

// Times an operation under --debug-time: its destructor writes the processor
// time used.
class RequestTimer {
  public:
    explicit RequestTimer(const char* name);
    ~RequestTimer();
    RequestTimer(const RequestTimer&) = delete;
    RequestTimer& operator=(const RequestTimer&) = delete;

  private:
    std::string name;
    clock_t start = 0;
};
