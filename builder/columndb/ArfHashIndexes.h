#pragma once

// The hash indexes (.hin) of the ARF in the current directory, built from its
// record databases: "AddrId.hin", every identifier of the set (point DPIDs or
// G-NAF identifiers, group and locality DIDs) to its record, and
// "Postcode.hin", every postcode to its localities and synonyms. Each is
// written beside the old file and renamed over it when whole. width is the
// byte width of locality numbers (2 or 3), nzLayout the New Zealand layout.

// Values of "AddrId.hin": 2 x point number, 4 x group number + 1, 4 x
// locality number + 3. 0 or the first read or index error.
int CreateAddressIdIndex(int width, bool nzLayout);
// Values of "Postcode.hin": 2 x locality number, 2 x synonym number + 1, a
// list per postcode. 0 or the first read or index error.
int CreatePostcodeIndex(int width, bool nzLayout);
