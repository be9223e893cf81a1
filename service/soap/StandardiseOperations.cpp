// The standardising operations: Standardise, BatchStan, GetGrammarInfo and
// GetGrammarProperty. A request opens its own grammar handle and closes it
// before the reply is sent (Standardise borrows one from the kept handles and
// gives it back); Standardise and BatchStan also have the keeper hold the
// grammar, so that it is not compiled again for every request.

#include <cstring>
#include <vector>

#include "common/Portability.h"
#include "service/auth/Authenticate.h"
#include "service/core/ServiceLibraries.h"
#include "service/http/ArfAccess.h"
#include "service/http/KeptGrammars.h"
#include "service/http/KeptHandles.h"
#include "service/http/ServiceSettings.h"
#include "service/soap/SoapFrame.h"

namespace {

constexpr int kOutputBuffer = 2048;  // 2047 characters and the terminator

// The library is reached through one wrapper shared by the whole service. The code below tests
// stanStanW, stanGetOutputFieldDescription and stanGetProperty for null before using them, since a
// library may lack them.
StanLibWrapper& Stan() {
    return gSoapsvr_StanLib;
}

// Closes a grammar handle on every way out.
struct Handle {
    // Zero means that nothing is open. stanOpen writes straight into this field.
    int value = 0;
    ~Handle() { Close(); }
    // Zeroing the value makes a second call harmless: BatchStan and GetGrammarInfo close by hand
    // before they build the error text, and the destructor then finds nothing to do.
    void Close() {
        if (value) Stan().stanClose(value);
        value = 0;
    }
};

// Serves both namespaces. The array comes in as its own argument because the two results name it
// differently. A non-zero code skips the remaining library steps, yet the reply, the trace and the
// log entry are still made.
template <class Pairs, class Reply, class View>
void Standardise(struct soap* soap, const char* grammarField, const char* inputField, const View& properties,
                 Reply& reply, Pairs& pairs) {
    const char* grammar = Str(grammarField);
    const char* input = Str(inputField);
    UserInfo user;
    TraceLine("Request=Standardise(\"%s\", \"%s\")\n", grammar, input);
    int code;
    {
        // The timer and the borrowed handle end with this block, before the response is traced and
        // logged.
        RequestTimer timer("Standardise");
        code = AuthenticateRequest(soap, properties, user, nullptr, "", "Standardise", grammar, 1);
        // Emptied before the first step that can fail, so that an error reply carries an empty
        // array.
        EmptySoapArray(pairs);
        // Every Standardise leaves a handle in the same output format, so the
        // handles of one grammar serve each other's requests.
        BorrowedHandle h(KeptKind::Grammar);
        // Tested before the borrow, so that an unusable grammar is neither looked up nor opened.
        if (code == 0 && !GrammarUsable(grammar)) code = ERR_GRAMMAR_NOT_AVAILABLE;
        if (code == 0)
            code = h.Borrow(std::string("Standardise\n") + grammar,
                            [grammar](int* handle) { return Stan().stanOpen(grammar, 0, handle); });
        // Keeping is only a saving: a failure to keep changes no reply.
        if (code == 0) KeepGrammarOpen(grammar);
        char delimiter = '\t';
        short type = 0;
        int n = 0;
        std::vector<char> output(kOutputBuffer, '\0');
        // Type 1 is delimited output. Such a grammar keeps its own delimiter; another type is
        // switched to TAB without a qualifier, because the result has to be split below. The
        // switch stays on the handle, so its next borrower finds type 1 and just reads the
        // delimiter back.
        if (code == 0) code = Stan().stanGet_OutputFormatType(h.value, &type);
        if (code == 0) {
            if (type == 1) {
                code = Stan().stanGet_OutputDelimiter(h.value, &delimiter);
            } else if ((code = Stan().stanPut_OutputFormatType(h.value, 1)) == 0 &&
                       (code = Stan().stanPut_OutputDelimiter(h.value, '\t')) == 0) {
                code = Stan().stanPut_OutputQualifier(h.value, '\0');
                delimiter = '\t';
            }
        }
        if (code == 0) code = Stan().stanGet_OutputFieldCount(h.value, &n);
        if (code == 0) code = Stan().stanStan(h.value, input, output.data(), kOutputBuffer);
        if (code == 0) {
            // The list of pieces ends with a null pointer, which the loop below relies on. It is
            // released with FreeArray_ after the texts have been copied out.
            char** pieces = Split_(output.data(), delimiter);
            if (pieces && n > 0) {
                // The array has one entry per output field, whatever the number of pieces. With n
                // = 5 and 3 pieces, filled ends at 3 and the last two entries stay as allocated;
                // pieces beyond n are ignored.
                if (AllocSoapArray(soap, pairs, n)) {
                    // The names and values go into one block of the context.
                    std::string joined;
                    int filled = 0;
                    for (; filled < n && pieces[filled]; ++filled) {
                        // Only the terminator is set: the buffer is filled per field.
                        char name[1024];
                        name[0] = '\0';
                        // The library numbers its fields from 1, the pieces start at 0: piece 0
                        // belongs to field 1.
                        Stan().stanGet_OutputFieldNames(h.value, filled + 1, name);
                        // Each pair is stored as name, NUL, value, NUL. "City" and "Boston" take 5
                        // + 7 = 12 bytes.
                        joined.append(name).push_back('\0');
                        joined.append(pieces[filled]).push_back('\0');
                    }
                    if (char* text = SoapStrDupJoined(soap, joined)) {
                        // Walks the block in the order in which it was written: strlen + 1 steps
                        // over a text and its NUL, from name to value and on to the next name. The
                        // items point into the one block, so no item's text may be released by
                        // itself.
                        for (int i = 0; i < filled; ++i) {
                            auto& item = SoapArrayItems(pairs)[i];
                            item.Name = text;
                            text += strlen(text) + 1;
                            item.Value = text;
                            text += strlen(text) + 1;
                        }
                    }
                } else {
                    EmptySoapArray(pairs);
                }
            }
            FreeArray_(pieces);
        }
        // Only a handle that served its request without error goes back for reuse; after a failure
        // it is closed, so that the next request does not inherit its state.
        if (code == 0)
            h.Keep();
        else
            h.Close();
        reply.ErrorCode = code;
        reply.ErrorString = SoapStrDup(soap, StanErrorString(code, user, kOutputBuffer - 1));
    }
    // A code can come without a message; it is then traced as a bare number.
    if (Str(reply.ErrorString)[0])
        TraceLine("Response=%s\n", reply.ErrorString);
    else if (code)
        TraceLine("Error=%d\n", code);
    else
        TraceLine("Response=<array>\n");
    // Written for refused and failed requests too. The count is 1 for a success and 0 otherwise.
    RequestLog log(&user, "Standardise", "", "", false, "", input, grammar, code == 0 ? 1 : 0, "", soap, code,
                   reply.ErrorString);
    EndRequestLog(log);
}

// Runs all records through one handle of its own, whose output format the request's delimiter may
// change. The first record that fails ends the batch; the results before it stay in the reply
// along with the error code.
template <class Records, class Reply, class View>
void BatchStan(struct soap* soap, const char* grammarField, Records* records, const View& properties,
               const char* outputDelimiter, Reply& reply) {
    const char* grammar = Str(grammarField);
    // Only the first character counts: "||" gives '|'. NUL stands for "none given" and leaves the
    // grammar's own format in place.
    char delimiter = outputDelimiter && outputDelimiter[0] ? outputDelimiter[0] : '\0';
    int count = records && SoapArrayItems(*records) ? SoapArrayCount(*records) : 0;
    // The count is cast to unsigned below, where -1 would become a huge number and trip the record
    // limit.
    if (count < 0) count = 0;
    UserInfo user;
    TraceLine("Request=BatchStan(\"%s\", %d records, %d)\n", grammar, count, static_cast<int>(delimiter));
    // done counts the records that were standardised and is what the log reports, also when the
    // batch breaks off.
    int code, done = 0;
    // Message for the refusals decided in this function. When it is set, it takes the place of the
    // text derived from the code.
    std::string ownText;
    {
        RequestTimer timer("BatchStan");
        code = AuthenticateRequest(soap, properties, user, nullptr, "", "BatchStan", grammar,
                                   static_cast<unsigned int>(count));
        EmptySoapArray(reply.OutputRecords);
        reply.FieldNames = nullptr;
        Handle h;
        // These checks form one chain ahead of stanOpen, so the first that applies decides both
        // code and message, and a refused batch opens no grammar.
        if (code == 0 && !Stan().stanStanW) {
            code = 26021;
            ownText = "Stan Library needs to be updated";
        } else if (code == 0 && !GrammarUsable(grammar)) {
            code = ERR_GRAMMAR_NOT_AVAILABLE;
            ownText = "Grammar not available";
        } else if (code == 0 && giBatchStanRecordLimit != 0 && static_cast<unsigned int>(count) > giBatchStanRecordLimit) {
            // A limit of 0 switches the check off. With a limit of 500, a batch of 500 passes and
            // one of 501 is refused whole.
            code = -1;
            ownText = "Request contains more than " + std::to_string(giBatchStanRecordLimit) + " records.";
        }
        if (code == 0) code = Stan().stanOpen(grammar, 0, &h.value);
        if (code == 0) KeepGrammarOpen(grammar);
        if (code == 0) {
            // A requested delimiter forces delimited output without a qualifier. Otherwise the
            // format is left alone, and the grammar's delimiter is read just to join the field
            // names.
            if (delimiter) {
                if ((code = Stan().stanPut_OutputFormatType(h.value, 1)) == 0 &&
                    (code = Stan().stanPut_OutputDelimiter(h.value, delimiter)) == 0)
                    code = Stan().stanPut_OutputQualifier(h.value, '\0');
            } else {
                code = Stan().stanGet_OutputDelimiter(h.value, &delimiter);
            }
        }
        std::string names;
        int m = 0;
        if (code == 0) code = Stan().stanGet_OutputFieldCount(h.value, &m);
        for (int i = 1; code == 0 && i <= m; ++i) {
            char name[1024];
            name[0] = '\0';
            // A name that cannot be read fails the whole request here, whereas Standardise carries
            // on.
            code = Stan().stanGet_OutputFieldNames(h.value, i, name);
            if (code) break;
            // TAB steps in when the grammar reports no delimiter, as a NUL would end the text
            // after the first name. With '|' the result reads "City|State".
            if (i > 1) names += delimiter ? delimiter : '\t';
            names += name;
        }
        if (code == 0 && count > 0 && !AllocSoapArray(soap, reply.OutputRecords, count)) {
            EmptySoapArray(reply.OutputRecords);
            // Keeps the loop below from writing into an array that was not allocated.
            count = 0;
        }
        // One buffer serves the whole batch and is overwritten by each record, hence the copy into
        // the context. The size counts wide characters, not bytes.
        std::vector<wchar_t> output(kOutputBuffer, L'\0');
        for (int i = 0; code == 0 && i < count; ++i) {
            const wchar_t* record = SoapArrayItems(*records)[i];
            // A null record counts as a failure with code 1101. If the third of five records is
            // null, two results are filled, done is 2 and the other entries stay as allocated.
            code = record ? Stan().stanStanW(h.value, record, output.data(), kOutputBuffer) : 1101;
            if (code) break;
            SoapArrayItems(reply.OutputRecords)[i] = SoapStrDup(soap, output.data());
            ++done;
        }
        h.Close();
        // Set on failure too, with the names gathered up to then.
        reply.FieldNames = SoapStrDup(soap, names);
        reply.ErrorCode = code;
        reply.ErrorString =
            SoapStrDup(soap, ownText.empty() ? StanErrorString(code, user, 255) : ownText);
    }
    if (Str(reply.ErrorString)[0])
        TraceLine("Response=%s\n", reply.ErrorString);
    else
        TraceLine("Response=<array>\n");
    RequestLog log(&user, "BatchStan", "", "", false, "", "", grammar, done, "", soap, code, reply.ErrorString);
    EndRequestLog(log);
}

// The words clients see in OutputFormat. Type 1, "Delimited", is the one that Standardise and
// BatchStan switch to.
const char* FormatWord(short type) {
    switch (type) {
        case 0:
            return "Fixed";
        case 1:
            return "Delimited";
        case 2:
            return "XML";
        case 3:
            return "NullDelimFixed";
        default:
            return "Unknown";
    }
}

// Reads the grammar's description, output format, special characters and field list. The steps
// stop at the first error, and what was read before it remains in the reply.
template <class Reply, class View>
void GetGrammarInfo(struct soap* soap, const char* grammarField, const View& properties, Reply& reply) {
    const char* grammar = Str(grammarField);
    UserInfo user;
    TraceLine("Request=GetGrammarInfo(\"%s\")\n", grammar);
    int code, fields = 0;
    {
        RequestTimer timer("GetGrammarInfo");
        code = AuthenticateRequest(soap, properties, user, nullptr, "", "GetGrammarInfo", grammar, 0);
        EmptySoapArray(reply.OutputFields);
        Handle h;
        if (code == 0 && !GrammarUsable(grammar)) code = ERR_GRAMMAR_NOT_AVAILABLE;
        // Opened with 1 as the second argument, where the other operations pass 0, and not handed
        // to the keeper.
        if (code == 0) code = Stan().stanOpen(grammar, 1, &h.value);
        char text[1024] = "";
        if (code == 0 && (code = Stan().stanGet_Description(h.value, text)) == 0)
            reply.Description = SoapStrDup(soap, text);
        short type = 0;
        if (code == 0 && (code = Stan().stanGet_OutputFormatType(h.value, &type)) == 0)
            reply.OutputFormat = SoapStrDup(soap, FormatWord(type));
        // Calls one getter and stores its character as a string: '|' becomes "|", and NUL becomes
        // an empty string. The test of code chains the three calls, so that a failure in one skips
        // the next.
        auto oneCharacter = [&](int (*get)(int, char*), char*& field) {
            if (code) return;
            char c = 0;
            if ((code = get(h.value, &c)) == 0) field = SoapStrDup(soap, std::string(c ? 1 : 0, c));
        };
        oneCharacter(Stan().stanGet_OutputDelimiter, reply.OutputDelimiter);
        oneCharacter(Stan().stanGet_OutputQualifier, reply.OutputQualifier);
        oneCharacter(Stan().stanGet_SuggestedDivider, reply.SuggestedDivider);
        int m = 0;
        if (code == 0) code = Stan().stanGet_OutputFieldCount(h.value, &m);
        if (code == 0 && m > 0) {
            if (AllocSoapArray(soap, reply.OutputFields, m, 0)) {
                // Used for the trace alone; it is the size of the array, not the number of entries
                // filled.
                fields = m;
                for (int i = 1; code == 0 && i <= m; ++i) {
                    auto& item = SoapArrayItems(reply.OutputFields)[i - 1];
                    char name[1024] = "", description[1024] = "";
                    int size = 0;
                    if ((code = Stan().stanGet_OutputFieldNames(h.value, i, name))) break;
                    item.Name = SoapStrDup(soap, name);
                    // Descriptions are optional. If the library lacks the function, the text stays
                    // empty and the loop goes on to the size; if the function is there and fails,
                    // the loop ends with its code.
                    if (Stan().stanGetOutputFieldDescription &&
                        (code = Stan().stanGetOutputFieldDescription(h.value, i, description, 1023)))
                        break;
                    item.Description = SoapStrDup(soap, description);
                    if ((code = Stan().stanGet_OutputFieldSizes(h.value, i, &size))) break;
                    item.Size = size;
                }
            } else {
                EmptySoapArray(reply.OutputFields);
            }
        }
        h.Close();
        reply.ErrorCode = code;
        reply.ErrorString = SoapStrDup(soap, StanErrorString(code, user, 1023));
    }
    if (Str(reply.ErrorString)[0])
        TraceLine("Response=%s\n", reply.ErrorString);
    else
        TraceLine("Response=grammar info with %d output fields\n", fields);
    RequestLog log(&user, "GetGrammarInfo", "", "", false, "", "", grammar, 0, "", soap, code, reply.ErrorString);
    EndRequestLog(log);
}

}  // namespace

// The SOAP call itself succeeds even when the operation fails; the client learns of the failure
// from ErrorCode and ErrorString. The same holds for the other entry points below.
int ns1__Standardise(struct soap* soap, char* Grammar, char* Input, struct ArrayOfNameValuePair* Properties,
                     struct ns1__StandardiseResult& result) {
    Standardise(soap, Grammar, Input, PropertyList(Properties), result, result.NameValuePairs);
    return SOAP_OK;
}

int ns2__Standardise(struct soap* soap, char* Grammar, char* Input, struct ns2__NameValueArray* Properties,
                     struct ns2__StandardiseResult& result) {
    Standardise(soap, Grammar, Input, PropertyList(Properties), result, result.OutputFields);
    return SOAP_OK;
}

// Both results call their array OutputRecords, so BatchStan needs no separate array argument.
int ns1__BatchStan(struct soap* soap, char* Grammar, struct ArrayOfstring_* InputRecords,
                   struct ArrayOfNameValuePair* Properties, char* OutputDelimiter, struct ns1__BatchStanResult& result) {
    BatchStan(soap, Grammar, InputRecords, PropertyList(Properties), OutputDelimiter, result);
    return SOAP_OK;
}

int ns2__BatchStan(struct soap* soap, char* Grammar, struct ns2__StringArray_* InputRecords,
                   struct ns2__NameValueArray* Properties, char* OutputDelimiter, struct ns2__BatchStanResult& result) {
    BatchStan(soap, Grammar, InputRecords, PropertyList(Properties), OutputDelimiter, result);
    return SOAP_OK;
}

int ns1__GetGrammarInfo(struct soap* soap, char* Grammar, struct ArrayOfNameValuePair* Properties,
                        struct ns1__GrammarInfoResult& result) {
    GetGrammarInfo(soap, Grammar, PropertyList(Properties), result);
    return SOAP_OK;
}

int ns2__GetGrammarInfo(struct soap* soap, char* Grammar, struct ns2__NameValueArray* Properties,
                        struct ns2__GrammarInfoResult& result) {
    GetGrammarInfo(soap, Grammar, PropertyList(Properties), result);
    return SOAP_OK;
}

// Exists in this namespace alone, so it is written out directly instead of through a template.
int ns2__GetGrammarProperty(struct soap* soap, char* GrammarField, char* PropertyName,
                            struct ns2__NameValueArray* Properties, struct ns2__GrammarPropertyResult& result) {
    const char* grammar = Str(GrammarField);
    const char* property = Str(PropertyName);
    UserInfo user;
    TraceLine("Request=%s(\"%s\",\"%s\")\n", "GetGrammarProperty", grammar, property);
    result.Result = nullptr;
    result.ErrorString = nullptr;
    int code;
    {
        RequestTimer timer("GetGrammarProperty");
        code = AuthenticateRequest(soap, PropertyList(Properties), user, nullptr, "", "GetGrammarProperty", grammar, 0);
        if (code) {
            // A refusal is answered with the message that authentication left in user.
            result.ErrorString = SoapStrDup(soap, user.Message);
        } else {
            Handle h;
            // An empty grammar name is allowed: nothing is opened, and the property is asked for
            // with handle 0.
            if (grammar[0]) {
                if (!GrammarUsable(grammar)) {
                    code = ERR_GRAMMAR_NOT_AVAILABLE;
                    result.ErrorString = SoapStrDup(soap, "Grammar not available");
                } else if ((code = Stan().stanOpen(grammar, 0, &h.value))) {
                    result.ErrorString = SoapStrDup(soap, StanErrorText(code));
                }
            }
            if (code == 0) {
                char value[1024] = "";
                // Without the function in the library, the answer is code 1102 and its text. The
                // limit of 1023 leaves room for the terminator.
                code = Stan().stanGetProperty ? Stan().stanGetProperty(h.value, property, value, 1023) : 1102;
                if (code)
                    result.ErrorString = SoapStrDup(soap, StanErrorText(code));
                else
                    result.Result = SoapStrDup(soap, value);
            }
        }
        // The handle has been closed by now, as it went out of scope with the branch above.
        result.ErrorCode = code;
    }
    TraceLine("Response=%s\n", result.ErrorString && result.ErrorString[0] ? result.ErrorString : Str(result.Result));
    RequestLog log(&user, "GetGrammarProperty", "", "", false, "", property, grammar, 0, "", soap, code,
                   result.ErrorString);
    EndRequestLog(log);
    return SOAP_OK;
}
