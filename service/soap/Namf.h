#pragma once

// Shared by the handlers of the NAMF execute operation: look-ups of features
// and attributes, errors and notes of the reply, and the request handlers.

#include <cstring>
#include <string>
#include <vector>

#include "service/auth/UserInfo.h"
#include "soapH.h"

namespace namf {

// n zeroed items (at least one) in the context; null when memory runs out.
template <class T>
T* NewItems(struct soap* soap, int n) {
    size_t count = static_cast<size_t>(n > 0 ? n : 1);
    T* items = static_cast<T*>(soap_malloc(soap, sizeof(T) * count));
    if (items) memset(static_cast<void*>(items), 0, sizeof(T) * count);
    return items;
}
// A copy in the context with the control characters XML 1.0 forbids made
// blanks; null for an empty text.
char* Text(struct soap* soap, const std::string& text);

std::string FindFeature(const ns4__features* features, const char* name);
std::vector<std::string> FindFeatureValues(const ns4__features* features, const char* name);
std::string FindAttribute(const ns4__attributes* attributes, const char* name);
// The request's feature when not empty, else the batch's.
std::string GetNamfFeature(const ns4__features* batch, const ns4__request& request, const char* name);

void SetResponsesError(struct soap* soap, ns4__responses& responses, int code, const char* text);
void SetResponseError(struct soap* soap, ns4__response& response, int code, const std::string& text);
bool AddNote(struct soap* soap, ns4__response& response, const char* name, enum ns4__priorityValue priority,
             const std::string& text);
// "addressFound" = "false" and "addressProblem" = the text.
void AddNotFoundNotes(struct soap* soap, ns4__response& response, const std::string& text);
UserInfo BatchUser(const ns4__authentication* authentication);

std::string PafStreetTypeToNamf(const std::string& code);
std::string NamfStreetTypeToPaf(const std::string& code);

}  // namespace namf

using NamfHandler = void(struct soap* soap, const ns4__authentication* authentication, const ns4__features* batch,
                         const ns4__request& request, ns4__response& response);
NamfHandler ValidateStructured;
NamfHandler ValidateUnstructured;
NamfHandler ValidateAddressIdentifier;
NamfHandler ValidateReverseGeocode;
NamfHandler ReplyToListAddress;
