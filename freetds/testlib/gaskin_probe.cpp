// gaskin_probe: loads lib/libgaskin.so and opens a connection twice, printing
// "<code>|<text>" for each, for the tests of DB-Library load failures (run
// with the folder of a stand-in libsybdb.so first on the library path). With
// a file argument, that file is replaced by a link to the real library
// between the two calls: a second load attempt would then succeed.
// With "--reload", see Reload.

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

// "--reload": loads the library, opens the calling thread's implicit
// connection (refused, so the login's messages are kept for the thread) and
// unloads it, three times in this one process.
int Reload() {
    for (int round = 0; round < 3; ++round) {
        void* gaskin = dlopen(CORVANE_LIB_DIR "/libgaskin.so", RTLD_NOW | RTLD_LOCAL);
        if (!gaskin) {
            std::printf("cannot load libgaskin: %s\n", dlerror());
            return 1;
        }
        auto open = reinterpret_cast<int (*)(char*, int)>(dlsym(gaskin, "ftdsOpenConnection"));
        char buffer[512] = "user\tpassword\t127.0.0.1:1\tdb";
        std::printf("%d\n", open(buffer, sizeof buffer));
        dlclose(gaskin);
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--reload") == 0) return Reload();
    void* gaskin = dlopen(CORVANE_LIB_DIR "/libgaskin.so", RTLD_NOW | RTLD_LOCAL);
    if (!gaskin) {
        std::printf("cannot load libgaskin: %s\n", dlerror());
        return 1;
    }
    auto open = reinterpret_cast<int (*)(char*, int)>(dlsym(gaskin, "ftdsOpenConnection"));
    for (int call = 0; call < 2; ++call) {
        if (call == 1 && argc > 2) {
            unlink(argv[1]);
            if (symlink(argv[2], argv[1]) != 0) std::perror(argv[1]);
        }
        char buffer[512] = "user\tpassword\t127.0.0.1:1\tdb";
        int rc = open(buffer, sizeof buffer);
        std::printf("%d|%s\n", rc, buffer);
    }
    return 0;
}
