#pragma once
// Remote mode of libwendle: every call on a remote id travels as one request
// line to the socket server, which runs the same export in its own, local copy
// of the library and answers with one reply line. All threads share one
// connection; ids in requests are the server's ids.
//
// A request line longer than the server reads is not sent (4502). A reply is
// read whole; a text that does not fit the caller's buffer fails that call
// with the code the call gives locally and leaves the link up. A connection
// that ends before a whole reply breaks the link: every request then fails
// with 4556 until the next reconnecting call opens the id again. So does a
// server that sends nothing for TavroSvr/ReplyTimeout seconds (default 300).
// A call that fails on the transport empties the caller's output buffers, as
// libmarrel's remote calls do.

// A reply whose code, or whose number where one is expected, is not a whole
// number in range answers no request: it fails with 4550 and breaks the link,
// so that one stray line never shifts the replies of later calls.
//
// A reply "code" TAB "number": the code, and the number when the code is 0
// (else 0).
int ParseNumberReply(const char* reply, int* number);
// A reply "code" TAB "text". On success the text goes into output (size bytes)
// when it fits, else the result is tooSmall and output stays as it was
// (tooSmall 0: the text is cut to size - 1 characters). On failure output is
// emptied and errorText (256 bytes, when given) gets the text; a reply that
// answers no request empties both.
int ParseTextReply(const char* reply, char* output, int size, char* errorText, int tooSmall);

const char* GetTcpHost();
const char* GetTcpPort();
void SetTcpHost(const char* host);  // at most 255 characters kept
void SetTcpPort(const char* port);  // at most 31 characters kept
bool IsSocketBroken();
void AcknowlegeSocketIsBroken();

int OpenPafMemIdViaSocket(int* serverId, int openType);
int OpenArfIdViaSocket(int* serverId, int openType, const char* arf);
int ClosePafIdViaSocket(int id);
int GetDpidIdViaSocket(int id, char* address, int size);
int GetDpidNonAmasIdViaSocket(int id, char* address, int size);
int FixLastLineIdViaSocket(int id, char* address, int size);
int ValidatePartialAddressIdViaSocket(int id, char* address, int size);
int GetAddressIdViaSocket(int id, const char* request, char* address, int size);
int GetNextAddressIdViaSocket(int id, char* address, int size);
int GetPopupHintIdViaSocket(int id, const char* text1, const char* text2, int number, char* hint, int size);
int GetNextPopupHintIdViaSocket(int id, char* hint, int size);
int DpidToAddressIdViaSocket(int id, long dpid, char* address, int size);
int GetAddressHintIdViaSocket(int id, const char* text1, const char* text2, char* hint, int size);
int GetNextAddressHintIdViaSocket(int id, char* hint, int size);
int GetFindStatusIdViaSocket(int id);
int GetParsedInputIdViaSocket(int id, char* address, int size);
int GetPropertiesIdViaSocket(int id, const char* name, char* value, int size);
int SetPropertiesIdViaSocket(int id, const char* name, const char* value);
int ValidateFullAddressIdViaSocket(int id, const char* input, char* output, int size, int flags, char* errorText);
int FormatAddressIdViaSocket(int id, const char* input, char* output, long options, int size);
int FormatAddressSViaSocket(char* address, int size);
int SetGeographicalCodesIdViaSocket(int id, const char* codes);
int BeginPolygonSearchViaSocket(int id, const char* polygon, const char* point);
int GetNextAddressInPolygonViaSocket(int id, char* address, int size);
int GetSearchStatisticsViaSocket(int id, const char* text1, const char* text2, const char* text3,
                                 const char* text4, char* output, int size);
int GetErrorDescriptionViaSocket(char* text, int code, int size);
