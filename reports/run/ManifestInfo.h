#pragma once

// The figures of a presorted mailing: letters, trays and weight per BSP with
// direct trays, per state (direct, residue, unbarcoded, barcoded, total), for
// the lodgement state with its partner (NSW and ACT lodge as one), the other
// states and the whole mailing. Every report of a run reads them.

#include <cstdint>
#include <ostream>

class RaziVarozuSpec;

struct DetailLine {
    uint64_t Letters = 0;
    uint64_t Trays = 0;
    double Weight = 0.0;  // kilograms
    bool ToResidue = false;

    // Fills the line from a letter count: trays taken up to whole trays; too
    // small for a direct tray below 300 letters and 4 kg.
    void Set(uint64_t letters, const RaziVarozuSpec& spec);
    DetailLine& operator+=(const DetailLine& other);
    DetailLine operator+(const DetailLine& other) const;
    DetailLine operator-(const DetailLine& other) const;
    // True exactly when the line has letters.
    explicit operator bool() const { return Letters != 0; }
    bool operator!() const { return Letters == 0; }

    void PrintText(const char* label, std::ostream& out, bool leftAligned) const;
    void PrintHtml(std::ostream& out, const RaziVarozuSpec& spec, const char* label, bool red, bool emphasised) const;
    void PrintCsv(std::ostream& out, const char* level, int state, int bsp) const;
};

struct TotalLine {
    DetailLine Direct;
    DetailLine Residue;
    DetailLine Unbarcoded;
    DetailLine Barcoded;  // Direct + Residue
    DetailLine Total;     // Barcoded + Unbarcoded

    TotalLine& operator+=(const TotalLine& other);
    TotalLine operator-(const TotalLine& other) const;

    void PrintText(std::ostream& out, const RaziVarozuSpec& spec, const char* label) const;
    void PrintHtml(std::ostream& out, const RaziVarozuSpec& spec, const char* label, bool emphasisedTotal) const;
};

struct ManifestInfo {
    DetailLine Bsp[55];  // by BSP number; filled only for BSPs with direct trays
    TotalLine States[8];
    TotalLine OtherStates;
    TotalLine AllStates;
    TotalLine SameState;

    // bspLetters: 55 counts by BSP number (entry 0 ignored); stateUnbarcoded: 8 by state.
    void Calculate(const RaziVarozuSpec& spec, const uint64_t* bspLetters, const uint64_t* stateUnbarcoded);
};

// The lodgement state of a specification, 0 (NT) when it holds none.
int LodgementState(const RaziVarozuSpec& spec);
