// Sealing a password typed without echo, and sealing and unsealing grammar
// files. The keys are settings: Sealing/PasswordKey (32 hexadecimal digits,
// the 128-bit key with which the service and the consoles unseal passwords)
// and StanRt/GrammarKey (the key with which the grammar reader opens sealed
// sections); without its setting a utility refuses to work.

#include <strings.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>
#include <string>

#include "builder/frame/Console.h"
#include "builder/frame/FileHelpers.h"
#include "builder/inspect/Paging.h"
#include "builder/inspect/TestOperations.h"
#include "common/Portability.h"
#include "common/config/CorvaneConfig.h"
#include "common/sealing/Tea.h"
#include "standardiser/sealing/GrammarKey.h"
#include "standardiser/sealing/SealedContainer.h"

namespace {

// Wipes a key or a password when it goes.
template <size_t N>
struct Secret {
    unsigned char bytes[N] = {};
    ~Secret() { explicit_bzero(bytes, N); }
};

bool ReadSetting(const char* section, const char* name, std::string& value) {
    CorvaneConfig config;
    return config.OpenKey(section, 0) && config.ReadValue(name, value) && !value.empty();
}

// The password key: four 32-bit words from 32 hexadecimal digits.
bool PasswordKey(unsigned int key[4]) {
    std::string text;
    if (!ReadSetting("Sealing", "PasswordKey", text)) return false;
    unsigned char bytes[kGrammarKeyLength];
    size_t length = 0;
    const bool ok = ParseGrammarKey(text.c_str(), bytes, length) && length == 16;
    explicit_bzero(text.data(), text.size());
    for (int i = 0; ok && i < 4; ++i)
        key[i] = (static_cast<unsigned>(bytes[4 * i]) << 24) | (bytes[4 * i + 1] << 16) | (bytes[4 * i + 2] << 8) |
                 bytes[4 * i + 3];
    explicit_bzero(bytes, sizeof bytes);
    return ok;
}

// The grammar key of the setting, refused when the setting is missing or no key.
bool GrammarSealingKey(unsigned char* key, size_t& length) {
    std::string text;
    if (!ReadSetting("StanRt", "GrammarKey", text)) {
        fprintf(stderr, "No grammar key: the setting StanRt/GrammarKey holds none.\n");
        return false;
    }
    const bool ok = ParseGrammarKey(text.c_str(), key, length);
    explicit_bzero(text.data(), text.size());
    if (!ok) fprintf(stderr, "The setting StanRt/GrammarKey is no key of 32, 48 or 64 hexadecimal digits.\n");
    return ok;
}

// Echo off while a line is read from the console input; the terminal is
// restored on every path. Lines typed ahead are kept (not flushed), so that
// a script on a terminal can answer. False when the input is no terminal.
bool ReadPasswordNoEcho(char* buffer, size_t size) {
    const int fd = fileno(ConsoleInput());
    struct termios saved {};
    if (fd < 0 || tcgetattr(fd, &saved) != 0) return false;
    struct termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    if (tcsetattr(fd, TCSADRAIN, &quiet) != 0) return false;
    struct Restore {
        int fd;
        const struct termios& saved;
        ~Restore() { tcsetattr(fd, TCSADRAIN, &saved); }
    } restore{fd, saved};
    if (!fgets(buffer, static_cast<int>(size), ConsoleInput())) {
        buffer[0] = '\0';
        return true;
    }
    size_t n = strlen(buffer);
    if (n > 0) buffer[n - 1] = '\0';
    return true;
}

std::string PromptLine(const char* prompt) {
    fprintf(stderr, "%s:", prompt);
    std::string answer;
    ReadWholeAnswer(answer);
    return answer;
}

// The name as typed, its stem and extension (from the last dot after the last path separator).
void SplitName(const std::string& path, std::string& stem, std::string& extension) {
    const size_t dot = path.rfind('.');
    const size_t separator = path.find_last_of("/\\:");
    if (dot == std::string::npos || (separator != std::string::npos && separator > dot)) {
        stem = path;
        extension.clear();
    } else {
        stem = path.substr(0, dot);
        extension = path.substr(dot);
    }
}

}  // namespace

std::string DateTimeText(long long time) {
    time_t t = static_cast<time_t>(time);
    struct tm local {};
    Localtime(&t, local);
    char text[64];
    snprintf(text, sizeof text, "%d/%d/%d %02d:%02d:%02d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900,
             local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::string FreeSealedName(const std::string& path, const char* ending) {
    std::string stem, extension;
    SplitName(path, stem, extension);
    const size_t n = strlen("_Encrypted");
    if (strcmp(ending, "_Decrypted") == 0 && stem.size() >= n &&
        strcasecmp(stem.c_str() + stem.size() - n, "_Encrypted") == 0)
        stem.resize(stem.size() - n);
    for (int i = 0; i <= 99; ++i) {
        std::string name = stem + ending + (i ? std::to_string(i) : std::string()) + extension;
        if (!FileExists_(name.c_str())) return name;
    }
    return std::string();
}

void EncryptPassword() {
    fprintf(stderr, "This Utility will encrypt a password.\n");
    unsigned int key[4] = {};
    if (!PasswordKey(key)) {
        fprintf(stderr, "No password key: the setting Sealing/PasswordKey must hold 32 hexadecimal digits.\n");
        return;
    }
    struct Wipe {
        unsigned int* key;
        ~Wipe() { explicit_bzero(key, 4 * sizeof(unsigned int)); }
    } wipe{key};
    for (;;) {
        Secret<256> password, confirm;
        char* p = reinterpret_cast<char*>(password.bytes);
        char* c = reinterpret_cast<char*>(confirm.bytes);
        fprintf(stderr, "Password: ");
        if (!ReadPasswordNoEcho(p, 256) || !p[0]) return;
        fprintf(stderr, " Confirm: ");
        if (!ReadPasswordNoEcho(c, 256)) return;
        if (strcmp(p, c) != 0) {
            fprintf(stderr, "Confirm doesn't match password. Try again.\n\n");
            continue;
        }
        std::string sealed = TeaEncryptText(key, p);
        printf("Encrypted password: %s\n\n", sealed.c_str());
        std::string check = TeaDecryptTextS(key, TeaEncryptText(key, p).c_str());
        if (check != p) printf("WARNING. Decryption error.\n\n");
        explicit_bzero(check.data(), check.size());
        fflush(stdout);
    }
}

int EncryptGrammarFile() {
    const std::string path = PromptLine("File to encrypt");
    if (path.empty()) return 0;
    Secret<kGrammarKeyLength> key;
    size_t keyLength = 0;
    if (!GrammarSealingKey(key.bytes, keyLength)) return -7;
    const std::string target = FreeSealedName(path, "_Encrypted");
    if (target.empty()) {
        fprintf(stderr, "Every name for the sealed file is taken (up to 99): nothing is overwritten.\n");
        return -8;
    }
    const time_t modified = GetFileModificationTime(path.c_str());
    const time_t now = time(nullptr);
    FILE* in = nullptr;
    if (!OpenFile(in, path.c_str(), "rb")) {
        fprintf(stderr, "Cannot open file for reading: %s\n", path.c_str());
        return -1;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> input(in, fclose);
    FILE* out = nullptr;
    if (!OpenFile(out, target.c_str(), "w")) {
        fprintf(stderr, "Cannot open file for writing: %s\n", target.c_str());
        return -2;
    }
    unsigned char head[3] = {};
    const size_t got = fread(head, 1, 3, in);
    const bool bom = got == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF;
    if (!bom) {
        if (got >= 2 && ((head[0] == 0xFE && head[1] == 0xFF) || (head[0] == 0xFF && head[1] == 0xFE))) {
            fprintf(stderr, "ERROR. Double-byte file.\n");
            fclose(out);
            return -3;
        }
        rewind(in);
    }
    if (bom) fprintf(out, "\xEF\xBB\xBF# This file has a UTF8 BOM\n");
    fprintf(out, "# Original file : %s\n# Last modified : %s\n# Encrypted     : %s\n", path.c_str(),
            DateTimeText(modified).c_str(), DateTimeText(now).c_str());
    fprintf(out, "# These first 5 lines may be removed\n\n\\ENCRYPTED\n\n");
    const int code = FileCompressAndEncrypt(in, out, key.bytes, keyLength);
    if (code)
        fprintf(stderr, "Error %d\n", code);
    else
        fprintf(stderr, "File encrypted to %s\n", target.c_str());
    fprintf(out, "\n\\END_ENCRYPTED\n");
    const int closed = CloseOutput(out);
    return code ? code : closed;
}

int DecryptGrammarFileAt(const std::string& path) {
    Secret<kGrammarKeyLength> key;
    size_t keyLength = 0;
    if (!GrammarSealingKey(key.bytes, keyLength)) return -7;
    const std::string target = FreeSealedName(path, "_Decrypted");
    if (target.empty()) {
        fprintf(stderr, "Every name for the unsealed file is taken (up to 99): nothing is overwritten.\n");
        return -8;
    }
    std::string text;
    if (!ReadWholeFile(path.c_str(), text)) {
        fprintf(stderr, "Cannot open file for reading: %s\n", path.c_str());
        return -1;
    }
    size_t at = 0;
    const bool bom = text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    if (bom) at = 3;
    // The Base64 lines joined: white space, comment lines and marker lines dropped.
    std::string sealed;
    while (at < text.size()) {
        at = text.find_first_not_of(" \t\n\r\v\f", at);
        if (at == std::string::npos) break;
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line[0] != '#' && line[0] != '\\') sealed += line;
        at = end + 1;
    }
    std::vector<char> buffer(sealed.begin(), sealed.end());
    buffer.resize(std::max(sealed.size(), text.size()) + 1, '\0');
    char* plain = nullptr;
    size_t plainLength = 0;
    if (int code = DecryptAndDecompress(buffer.data(), buffer.size(), plain, plainLength, key.bytes, keyLength)) {
        fprintf(stderr, "Decryption error %d\n", code);
        return code;
    }
    std::unique_ptr<char[]> owned(plain);
    FILE* out = nullptr;
    if (!OpenFile(out, target.c_str(), "wb")) {
        fprintf(stderr, "Cannot open file for writing: %s\n", target.c_str());
        return -2;
    }
    bool ok = !bom || fwrite("\xEF\xBB\xBF", 1, 3, out) == 3;
    ok = ok && (plainLength == 0 || fwrite(plain, 1, plainLength, out) == plainLength);
    ok = fclose(out) == 0 && ok;
    if (!ok) {
        fprintf(stderr, "ERROR: File writing failed.\n");
        return -6;
    }
    fprintf(stderr, "Decrypted file written to: %s\n", target.c_str());
    return 0;
}

int DecryptGrammarFile() {
    const std::string path = PromptLine("File to decrypt");
    return path.empty() ? 0 : DecryptGrammarFileAt(path);
}
