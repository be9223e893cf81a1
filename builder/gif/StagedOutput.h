#pragma once

// An output file written under a work name and put in place only when whole:
// a tool that fails leaves the previous file as it was.

#include <cstdio>
#include <string>
#include <utility>

#include "builder/frame/FileHelpers.h"
#include "builder/frame/OutputStage.h"

class StagedOutput {
  public:
    explicit StagedOutput(std::string target) : sTarget(std::move(target)) {}
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;
    ~StagedOutput() {
        if (pFile) {
            fclose(pFile);
            OutputStage::Discard(sTarget);
        }
    }
    FILE* Open(const char* mode) {
        const std::string path = OutputStage::WritePath(sTarget);
        pFile = fopen(path.c_str(), mode);
        if (!pFile) perror(path.c_str());
        return pFile;
    }
    int Finish() {
        int rc = CloseOutput(pFile);
        if (rc == 0) rc = OutputStage::Finish(sTarget);
        if (rc) OutputStage::Discard(sTarget);
        return rc;
    }

  private:
    std::string sTarget;
    FILE* pFile = nullptr;
};
