/*
 * Turns letter counts per BSP and unbarcoded counts per state into manifest lines. Calculate
 * passes each count through DetailLine::Set, which works out trays and weight and decides between
 * direct and residue, then adds the lines up by state, over all states, and into same and other
 * states. It expects a newly made ManifestInfo, because Direct and AllStates add to what they
 * already hold.
 */
#include "reports/run/ManifestInfo.h"

#include "reports/spec/RaziVarozuSpec.h"
#include "reports/spec/ReportStates.h"

void DetailLine::Set(uint64_t letters, const RaziVarozuSpec& spec) {
    uint64_t perTray = spec.Manifest.LettersPerTray;
    Letters = letters;
    // A specification is refused with 0 letters a tray; never divide by it here.
    Trays = perTray ? letters / perTray + (letters % perTray ? 1 : 0) : 0;
    Weight = (double)letters * spec.Manifest.WeightOfLetter;
    // At 0.02 kg a letter, 199 letters (3.98 kg) are residue but 200 (4 kg) go direct; with no
    // letter weight only the 300 letters decide.
    ToResidue = letters < 300 && Weight < 4.0;
}

DetailLine& DetailLine::operator+=(const DetailLine& other) {
    Letters += other.Letters;
    Trays += other.Trays;
    Weight += other.Weight;
    return *this;
}

DetailLine DetailLine::operator+(const DetailLine& other) const {
    DetailLine r;
    r.Letters = Letters + other.Letters;
    r.Trays = Trays + other.Trays;
    r.Weight = Weight + other.Weight;
    return r;
}

DetailLine DetailLine::operator-(const DetailLine& other) const {
    DetailLine r;
    // The counts are unsigned, so other must already be contained in this line.
    r.Letters = Letters - other.Letters;
    r.Trays = Trays - other.Trays;
    r.Weight = Weight - other.Weight;
    return r;
}

TotalLine& TotalLine::operator+=(const TotalLine& other) {
    Direct += other.Direct;
    Residue += other.Residue;
    Unbarcoded += other.Unbarcoded;
    Barcoded += other.Barcoded;
    Total += other.Total;
    return *this;
}

TotalLine TotalLine::operator-(const TotalLine& other) const {
    TotalLine r;
    r.Direct = Direct - other.Direct;
    r.Residue = Residue - other.Residue;
    r.Unbarcoded = Unbarcoded - other.Unbarcoded;
    r.Barcoded = Barcoded - other.Barcoded;
    r.Total = Total - other.Total;
    return r;
}

int LodgementState(const RaziVarozuSpec& spec) {
    // The result is used as an index into States, hence 0 for a number out of range.
    return spec.Manifest.State >= 0 && spec.Manifest.State < kStateCount ? spec.Manifest.State : 0;
}

void ManifestInfo::Calculate(const RaziVarozuSpec& spec, const uint64_t* bspLetters, const uint64_t* stateUnbarcoded) {
    for (int s = 0; s < kStateCount; ++s) {
        TotalLine& t = States[s];
        uint64_t residue = 0;
        for (int b = 1; b <= kBspCount; ++b) {
            if (s_BspState[b] != s) continue;
            DetailLine line;
            line.Set(bspLetters[b], spec);
            // Pooled before trays are counted: at 300 a tray, BSPs of 100 and 150 letters share 1
            // tray instead of taking 2. A BSP without letters also comes here, so its Bsp entry
            // stays empty.
            if (line.ToResidue) {
                residue += bspLetters[b];
            } else {
                Bsp[b] = line;
                t.Direct += line;
            }
        }
        t.Residue.Set(residue, spec);
        t.Unbarcoded.Set(stateUnbarcoded[s], spec);
    }
    for (int s = 0; s < kStateCount; ++s) {
        TotalLine& t = States[s];
        t.Barcoded = t.Direct + t.Residue;
        t.Total = t.Barcoded + t.Unbarcoded;
        AllStates += t;
    }
    int lodgement = LodgementState(spec);
    SameState = States[lodgement];
    if (lodgement == kStateNSW) SameState += States[kStateACT];
    if (lodgement == kStateACT) SameState += States[kStateNSW];
    // The partner state is taken off as well: of 1000 letters in NSW, 500 in ACT and 400 in VIC,
    // lodging in NSW leaves 400.
    OtherStates = AllStates - States[lodgement];
    if (lodgement == kStateACT) OtherStates = OtherStates - States[kStateNSW];
    if (lodgement == kStateNSW) OtherStates = OtherStates - States[kStateACT];
}
