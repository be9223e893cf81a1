// Property views and the operation timer.

#include "service/http/RequestHelpers.h"

#include <cstdio>

#include "common/text/CharSets.h"
#include "service/core/ThreadHelpers.h"
#include "service/http/ServerSettings.h"

int PropertyList::Count() const {
    if (ns1) return ns1->__ptr ? ns1->__size : 0;
    if (ns2) return ns2->item ? ns2->__sizeitem : 0;
    if (pairs) return static_cast<int>(pairs->size());
    return 0;
}

const char* PropertyList::Name(int i) const {
    if (i < 0 || i >= Count()) return nullptr;
    if (ns1) return ns1->__ptr[i].Name;
    if (ns2) return ns2->item[i].Name;
    return (*pairs)[static_cast<size_t>(i)].first.c_str();
}

const char* PropertyList::Value(int i) const {
    if (i < 0 || i >= Count()) return nullptr;
    if (ns1) return ns1->__ptr[i].Value;
    if (ns2) return ns2->item[i].Value;
    return (*pairs)[static_cast<size_t>(i)].second.c_str();
}

int WPropertyList::Count() const {
    if (ns1) return ns1->__ptr ? ns1->__size : 0;
    if (ns2) return ns2->item ? ns2->__sizeitem : 0;
    return 0;
}

std::string WPropertyList::Name(int i) const {
    if (i < 0 || i >= Count()) return "";
    const wchar_t* text = ns1 ? ns1->__ptr[i].Name : ns2->item[i].Name;
    return text ? WideToUtf8(text) : "";
}

std::string WPropertyList::Value(int i) const {
    if (i < 0 || i >= Count()) return "";
    const wchar_t* text = ns1 ? ns1->__ptr[i].Value : ns2->item[i].Value;
    return text ? WideToUtf8(text) : "";
}

RequestTimer::RequestTimer(const char* name) : name(name ? name : "") {
    if (gbDebugTime) start = clock();
}

RequestTimer::~RequestTimer() {
    if (!gbDebugTime) return;
    float seconds = static_cast<float>(clock() - start) / 1000000.0f;
    fprintf(stderr, "Thread=%d. %s processing time:   %.3f seconds.\n", CurrentThreadId(), name.c_str(), seconds);
}
