#include "standardiser/engine/GrammarLoader.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/Portability.h"
#include "standardiser/engine/Stan.h"
#include "standardiser/grammar/GrammarChecksum.h"
#include "standardiser/grammar/GrammarErrors.h"
#include "standardiser/grammar/GrammarReader.h"
#include "standardiser/grammar/GrammarText.h"

namespace {

GrammarLoaderServices gServices;

// Without a grammar table a sub-grammar gets a loader of its own.
int LoadSubGrammarDirectly(GrammarLoader*& loader, const char* name, char* errorText, int size, int flags,
                           const char* directory) {
  loader = nullptr;
  if (errorText && size > 0) errorText[0] = 0;
  if (!name || !*name) return ERR_OPEN_GRAMMAR_FILE;
  char path[PATH_MAX];
  StrCopyN(path, name, sizeof path - 1);
  if (directory && *directory && !IsAbsolutePath(name)) {
    char joined[PATH_MAX];
    if (prependDirectory(joined, directory, name, sizeof joined - 1) && FileExists_(joined)) std::strcpy(path, joined);
  }
  auto sub = std::make_unique<GrammarLoader>();
  int rc = sub->ReadGrammar(path, CGrammar::kFullRead, flags & 0x400, IsAbsolutePath(path));
  if (rc) {
    if (errorText && size > 0) sub->GetExtraErrorInfo(errorText, size);
    sub->Close_();
    return rc;
  }
  loader = sub.release();
  return 0;
}

int CloseSubGrammarDirectly(GrammarLoader* loader) {
  int rc = loader->Close_();
  delete loader;
  return rc;
}

}  // namespace

void SetGrammarLoaderServices(const GrammarLoaderServices& services) { gServices = services; }
const GrammarLoaderServices& GetGrammarLoaderServices() { return gServices; }

GrammarLoader::GrammarLoader() : sExtraError{}, bInitialised(false), iChecksum(0) {
  oFullGrammar.pGrammar = &oGrammar;
  oFullGrammar.pGlobalInfo = &oGlobalInfo;
  oFullGrammar.pDynamicInfo = &oDynamicInfo;
}

GrammarLoader::~GrammarLoader() {
  // Sub-grammars read without a grammar table belong to this loader.
  if (bOwnsSubGrammars)
    for (CGrammar::SubGrammar& sub : oGrammar.vSubGrammars) {
      delete sub.pLoader;
      sub.pLoader = nullptr;
    }
}

void GrammarLoader::GetExtraErrorInfo(char* buffer, int n) const {
  if (!buffer || n < 0) return;
  StrCopyN(buffer, sExtraError, static_cast<size_t>(n));
}

void GrammarLoader::ListGrammar() const {
  if (oGrammar.HasEncryptedSection())
    std::printf("Grammar has an encrypted section\n");
  else
    oGrammar.OutputReadGrammar(stdout);
}

int GrammarLoader::ReadGrammar(const char* path, int readFlag, int debugFlags, bool pathIsAbsolute) {
  sExtraError[0] = 0;
  Close_();
  sExtraError[0] = 0;
  GrammarReader reader(oGrammar);
  int rc = reader.BeginRead(readFlag, debugFlags);
  if (rc) return rc;
  rc = reader.ReadGrammarFile(path, false);
  return FinishRead(reader, rc, readFlag, debugFlags, path, pathIsAbsolute);
}

int GrammarLoader::ReadGrammarText(const char* name, const char* text, size_t length, int readFlag,
                                   int debugFlags) {
  sExtraError[0] = 0;
  Close_();
  sExtraError[0] = 0;
  GrammarReader reader(oGrammar);
  int rc = reader.BeginRead(readFlag, debugFlags);
  if (rc) return rc;
  rc = reader.ReadGrammarText(name, text, length);
  return FinishRead(reader, rc, readFlag, debugFlags, name, IsAbsolutePath(name));
}

int GrammarLoader::FinishRead(GrammarReader& reader, int rc, int readFlag, int debugFlags, const char* path,
                              bool pathIsAbsolute) {
  if (rc == 0) rc = reader.EndRead();
  if (rc == ERR_GRAMMAR_HEADER_READ_END) {
    if (debugFlags & 0x100) ListGrammar();
    return 0;
  }
  if (rc) {
    reader.GetExtraErrorInfo(sExtraError, sizeof sExtraError);
    reader.Clear();
    return rc;
  }
  if (readFlag == CGrammar::kHeaderRead) {
    // A header read that reached the end of the file: listed like any read,
    // but nothing more is loaded.
    if (debugFlags & 0x100) ListGrammar();
    return 0;
  }
  return CompleteLoad(path, pathIsAbsolute, debugFlags);
}

int GrammarLoader::CompleteLoad(const char* path, bool pathIsAbsolute, int debugFlags) {
  if (debugFlags & 0x100) ListGrammar();

  // Run-time state: one empty value per global variable, empty library state.
  oGlobalInfo.vGlobalValues.assign(oGrammar.vGlobalVariables.size(), std::vector<wchar_t>(1, L'\0'));
  oDynamicInfo.vLibraries.assign(oGrammar.vLibrarySections.size(), nullptr);
  oDynamicInfo.vFinalFunctions.assign(oGrammar.vLibrarySections.size(), nullptr);
  oDynamicInfo.vInitResults.assign(oGrammar.vLibrarySections.size(), 0);
  oDynamicInfo.vFunctions.assign(oGrammar.vLibraryFunctions.size(), nullptr);

  char directory[PATH_MAX];
  GetDirectoryPart(directory, path);

  auto load = gServices.pLoadSubGrammar ? gServices.pLoadSubGrammar : LoadSubGrammarDirectly;
  bOwnsSubGrammars = !gServices.pLoadSubGrammar;
  for (CGrammar::SubGrammar& sub : oGrammar.vSubGrammars) {
    GrammarLoader* loader = nullptr;
    int rc = load(loader, sub.sFile, sExtraError, 255, debugFlags & 0x400, pathIsAbsolute ? directory : nullptr);
    if (rc) {
      sub.pLoader = nullptr;
      return rc;
    }
    sub.pLoader = loader;
  }

  int rc = LoadDlls(directory);
  if (rc) return rc;
  return RunInitialiseCommand();
}

int GrammarLoader::LoadDlls(const char* directory) {
  if (gServices.pLoadDlls) return gServices.pLoadDlls(*this, directory);
  for (const DllDef& d : oGrammar.vLibrarySections) {
    if (!d.bFailOnLoadError) continue;
    StrCopyN(sExtraError, d.sLibraryName, 200);
    StrAppend255(sExtraError, ". Grammar libraries are not available");
    return ERR_FUNCTIONALITY_NOTSUPPORTED;
  }
  return 0;
}

int GrammarLoader::UnloadDlls() {
  if (gServices.pUnloadDlls) return gServices.pUnloadDlls(*this);
  return 0;
}

uint64_t GrammarLoader::Checksum() {
  if (iChecksum) return iChecksum;
  if (oGrammar.iReadFlag != CGrammar::kFullRead) return 0;
  if (gServices.pChecksum) {
    iChecksum = gServices.pChecksum(*this);
    return iChecksum;
  }
  iChecksum = GrammarChecksum(
      oGrammar,
      [this](size_t i, unsigned long long& value) {
        GrammarLoader* sub = oGrammar.vSubGrammars[i].pLoader;
        if (!sub) return false;
        value = sub->Checksum();
        return true;
      },
      [this](size_t i) {
        void* module = i < oDynamicInfo.vLibraries.size() ? oDynamicInfo.vLibraries[i] : nullptr;
        return module ? LibraryVersionText(module) : std::string();
      });
  return iChecksum;
}

int GrammarLoader::Close_() {
  int a = RunFinaliseCommand();
  int b = UnloadDlls();
  int result = b ? b : a;
  // Sub-grammars given by the installed table go back to it; those read
  // directly are ours to close.
  auto close = bOwnsSubGrammars || !gServices.pCloseSubGrammar ? CloseSubGrammarDirectly : gServices.pCloseSubGrammar;
  for (CGrammar::SubGrammar& sub : oGrammar.vSubGrammars) {
    if (!sub.pLoader) continue;
    int rc = close(sub.pLoader);
    sub.pLoader = nullptr;
    if (rc) result = rc;
  }
  bOwnsSubGrammars = false;
  oGrammar.Clear();
  oGlobalInfo.Clear();
  oDynamicInfo.Clear();
  bInitialised = false;
  iChecksum = 0;
  return result;
}

int GrammarLoader::RunInitialiseCommand() {
  if (oGrammar.iInitialiseStart >= 0) {
    std::vector<std::wstring> globals(oGrammar.vGlobalVariables.size());
    auto stan = std::make_unique<CStan>(oFullGrammar, &globals);
    int rc = stan->Execute(oGrammar.iInitialiseStart, nullptr, nullptr);
    if (rc) {
      StrCopyN(sExtraError, stan->sErrorText, 255);
      return rc;
    }
    oGlobalInfo.vGlobalValues.resize(globals.size());
    for (size_t i = 0; i < globals.size(); ++i)
      oGlobalInfo.vGlobalValues[i].assign(globals[i].c_str(), globals[i].c_str() + globals[i].size() + 1);
  }
  bInitialised = true;
  return 0;
}

int GrammarLoader::RunFinaliseCommand() {
  if (!bInitialised || oGrammar.iFinaliseStart < 0) return 0;
  bInitialised = false;
  std::vector<std::wstring> globals(oGrammar.vGlobalVariables.size());
  for (size_t i = 0; i < globals.size() && i < oGlobalInfo.vGlobalValues.size(); ++i)
    if (!oGlobalInfo.vGlobalValues[i].empty()) globals[i] = oGlobalInfo.vGlobalValues[i].data();
  auto stan = std::make_unique<CStan>(oFullGrammar, &globals);
  int rc = stan->Execute(oGrammar.iFinaliseStart, nullptr, nullptr);
  if (rc) StrCopyN(sExtraError, stan->sErrorText, 255);
  return rc;
}
