// Step 1 of the shapes-to-GIF run: the binary coordinate file of every point
// of the set, from the set's LatLong geocode file. The records are read in
// blocks by a few threads, each with its own reader of the geocode file, and
// written in record order: the file is the one the GIF tools' binary export
// writes, with its checks, messages and log line.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/OutputStage.h"
#include "builder/gif/BinaryCoordinates.h"
#include "builder/gif/GifBuilder.h"
#include "builder/gif/GifExtract.h"
#include "builder/gif/GifTools.h"
#include "builder/shapes/ShapesToGif.h"
#include "common/threads/ShareWork.h"
#include "datafiles/geocode/GifFile.h"
#include "utilities/Progress.h"

namespace {

constexpr long kRecordsPerBlock = 1 << 16;

int OpenGif(GifFile& gif, const std::string& path) {
    char error[256] = "";
    int rc = gif.Open(path.c_str(), error, sizeof error, OpenPafType_Mapped, false);
    if (rc) fprintf(stderr, "Error %d: %s\n", rc, error);
    return rc;
}

// Records [from, to) of the group into out (12 bytes each): 0, or the code
// of the first record that cannot be read, with that record in failed.
int EncodeRecords(GifFile& gif, const std::vector<const GifField*>& fields, long from, long to, unsigned char* out,
                  long& failed) {
    std::vector<std::vector<char>> values(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) values[i].resize(static_cast<size_t>(GifFile::ValueRoom(*fields[i])));
    for (long r = from; r < to; ++r, out += kBinaryCoordinateRecord) {
        for (size_t i = 0; i < fields.size(); ++i)
            if (int rc = gif.GetFieldValue(static_cast<unsigned>(r), *fields[i], values[i].data(),
                                           static_cast<int>(values[i].size()))) {
                failed = r;
                return rc;
            }
        EncodeBinaryCoordinate(values[0].data(), out);
        EncodeBinaryCoordinate(values[1].data(), out + 6);
    }
    return 0;
}

}  // namespace

int ExtractPointCoordinates(const std::string& gifPath, const std::string& groupName, const std::string& outputPath) {
    // The export's checks on the first reader; the others open the same file.
    const size_t threads = SearchThreads();
    std::vector<std::unique_ptr<GifFile>> readers;
    readers.push_back(std::make_unique<GifFile>());
    const GifFieldGroup* checked = nullptr;
    long gifCount = 0;
    if (int rc = OpenBinaryExportSource(gifPath, groupName, *readers[0], checked, gifCount)) return rc;
    const GifFieldGroup& group = *checked;
    for (size_t t = 1; t < threads; ++t) {
        readers.push_back(std::make_unique<GifFile>());
        if (int rc = OpenGif(*readers.back(), gifPath)) return rc;
    }
    // Every field of the group is read, as the export reads them.
    std::vector<std::vector<const GifField*>> fields(threads);
    for (size_t t = 0; t < threads; ++t)
        for (int f : group.Fields) fields[t].push_back(&readers[t]->GetField(static_cast<unsigned>(f)));

    StagedOutput staged(outputPath);
    FILE* out = staged.Open("wb");
    if (!out) return -65;
    const std::string back(15, '\b');
    fprintf(stderr, "\nRecord:                        ");
    std::vector<unsigned char> block(static_cast<size_t>(kRecordsPerBlock) * kBinaryCoordinateRecord);
    constexpr long kChunk = 4096;
    std::vector<int> codes(static_cast<size_t>(kRecordsPerBlock / kChunk));
    std::vector<long> failed(codes.size());
    for (long first = 1; first <= gifCount; first += kRecordsPerBlock) {
        const long count = std::min(kRecordsPerBlock, gifCount - first + 1);
        ShareWork(threads, static_cast<size_t>(count), kChunk, [&](size_t t, size_t from, size_t to) {
            const size_t c = from / kChunk;
            codes[c] = EncodeRecords(*readers[t], fields[t], first + static_cast<long>(from),
                                     first + static_cast<long>(to), block.data() + from * kBinaryCoordinateRecord,
                                     failed[c]);
        });
        for (size_t c = 0; static_cast<long>(c) * kChunk < count; ++c)
            if (codes[c]) {
                fprintf(stderr, "Error %d in reading GIF field. Recno: %u.\n", codes[c],
                        static_cast<unsigned>(failed[c]));
                return codes[c];
            }
        fwrite(block.data(), 1, static_cast<size_t>(count) * kBinaryCoordinateRecord, out);
        const long last = first + count - 1;
        if (TimeToShowProgress())
            fprintf(stderr, "%s%8ld (%3.f%%)", back.c_str(), last,
                    100.0 * static_cast<double>(last) / static_cast<double>(gifCount));
    }
    fprintf(stderr, "%s%8ld (%3.f%%)\n", back.c_str(), gifCount, 100.0);
    if (int rc = staged.Finish()) return rc;
    WriteLog(groupName + " from " + gifPath + " extracted to " + outputPath);
    return 0;
}
