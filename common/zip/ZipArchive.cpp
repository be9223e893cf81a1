// The zip adapter over libzip.

#include "common/zip/ZipArchive.h"

#include <zip.h>

bool ZipMemoryReader::Open(const void* data, size_t size) {
    Close();
    // Null data is let through only with size 0; whether such an input opens is then left to
    // libzip.
    if (!data && size) return false;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer, which stays the caller's.
    zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return false;
    }
    // ZIP_CHECKCONS adds consistency checks, so an archive that contradicts itself is refused
    // here. On success the archive owns the source and Close releases both; on failure the source
    // is still ours to free.
    archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) zip_source_free(source);
    zip_error_fini(&error);
    return archive != nullptr;
}

long long ZipMemoryReader::EntryCount() const {
    return archive ? static_cast<long long>(zip_get_num_entries(archive, 0)) : 0;
}

bool ZipMemoryReader::EntrySize(long long index, uint64_t& size) const {
    if (!archive || index < 0) return false;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0) return false;
    // libzip flags the fields it filled in; without this flag stat.size means nothing.
    if (!(stat.valid & ZIP_STAT_SIZE)) return false;
    size = stat.size;
    return true;
}

// The bound is applied twice: to the declared size before anything is unpacked, and to the bytes
// really read, because the declared size is only the archive's own word. After a failure bytes is
// empty, so no partial entry gets out.
bool ZipMemoryReader::Extract(long long index, std::string& bytes, uint64_t maxBytes) const {
    bytes.clear();
    uint64_t declared = 0;
    if (!EntrySize(index, declared) || declared > maxBytes) return false;
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
    if (!file) return false;
    bool ok = true;
    char block[65536];
    for (;;) {
        zip_int64_t n = zip_fread(file, block, sizeof block);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        if (bytes.size() + static_cast<uint64_t>(n) > maxBytes) {
            ok = false;
            break;
        }
        bytes.append(block, static_cast<size_t>(n));
    }
    // Closing reports a checksum that did not match.
    if (zip_fclose(file) != 0) ok = false;
    if (!ok) bytes.clear();
    return ok;
}

void ZipMemoryReader::Close() {
    if (archive) zip_discard(archive);
    archive = nullptr;
}

bool ZipAddToArchive(const char* path, const char* name, const void* data, size_t size) {
    if (!path || !name) return false;
    int error = 0;
    zip_t* archive = zip_open(path, ZIP_CREATE, &error);
    if (!archive) return false;
    zip_source_t* source = zip_source_buffer(archive, data, size, 0);
    if (!source || zip_file_add(archive, name, source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        // zip_file_add takes the source over only when it succeeds, so after a failure it is freed
        // here, before the archive is dropped unwritten.
        if (source) zip_source_free(source);
        zip_discard(archive);
        return false;
    }
    // libzip writes the file only on closing, so write errors show here, and data must stay valid
    // until this call.
    return zip_close(archive) == 0;
}
