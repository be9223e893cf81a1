// Manifest figures: trays, direct or residue per BSP, pooled residue per
// state, and the lodgement state with its partner.

#include "reports/run/ManifestInfo.h"

#include <gtest/gtest.h>

#include "reports/spec/RaziVarozuSpec.h"
#include "reports/testlib/MailingFigures.h"

namespace {

TEST(ManifestInfo, DirectOrResidueByLettersAndWeight) {
    struct Case {
        uint64_t letters;
        double weight;
        uint64_t trays;
        bool residue;
    } cases[] = {
        {650, 0, 3, false}, {299, 0, 1, true},     {300, 0, 1, false},    {0, 0, 0, true},
        {150, 0.02, 1, true}, {200, 0.02, 1, false}, {250, 0.02, 1, false},
    };
    RaziVarozuSpec spec;
    for (const Case& c : cases) {
        spec.Manifest.WeightOfLetter = c.weight;
        DetailLine line;
        line.Set(c.letters, spec);
        EXPECT_EQ(line.Trays, c.trays) << c.letters;
        EXPECT_EQ(line.ToResidue, c.residue) << c.letters << " at " << c.weight;
        EXPECT_DOUBLE_EQ(line.Weight, (double)c.letters * c.weight);
    }
    // A tray count of 0 letters is refused when a specification is checked; here it counts no trays.
    spec.Manifest.LettersPerTray = 0;
    DetailLine line;
    line.Set(10, spec);
    EXPECT_EQ(line.Trays, 0u);
}

TEST(ManifestInfo, ResiduePooledPerStateAndDirectPerBsp) {
    MailingFigures f;
    f.bsp[3] = 650;  // NSW, direct
    f.bsp[4] = 100;  // NSW, residue
    f.bsp[5] = 150;  // NSW, residue
    f.bsp[2] = 299;  // QLD, residue
    f.unbarcoded[1] = 40;
    const ManifestInfo& info = f.Calculate();
    EXPECT_EQ(info.Bsp[3].Letters, 650u);
    EXPECT_EQ(info.Bsp[3].Trays, 3u);
    EXPECT_FALSE(info.Bsp[4]);
    EXPECT_FALSE(info.Bsp[2]);
    const TotalLine& nsw = info.States[1];
    EXPECT_EQ(nsw.Direct.Letters, 650u);
    EXPECT_EQ(nsw.Residue.Letters, 250u);
    EXPECT_EQ(nsw.Residue.Trays, 1u);  // pooled, not 1 + 1
    EXPECT_EQ(nsw.Barcoded.Trays, 4u);
    EXPECT_EQ(nsw.Unbarcoded.Letters, 40u);
    EXPECT_EQ(nsw.Total.Letters, 940u);
    EXPECT_EQ(nsw.Total.Trays, 5u);
    EXPECT_EQ(info.AllStates.Total.Letters, 1239u);
}

TEST(ManifestInfo, NswAndActLodgeAsOneState) {
    MailingFigures f;
    f.bsp[3] = 1000;  // NSW
    f.bsp[19] = 500;  // ACT
    f.bsp[22] = 400;  // VIC
    f.spec.Manifest.State = 1;
    const ManifestInfo& nsw = f.Calculate();
    EXPECT_EQ(nsw.SameState.Total.Letters, 1500u);
    EXPECT_EQ(nsw.OtherStates.Total.Letters, 400u);

    f.spec.Manifest.State = 7;
    EXPECT_EQ(f.Calculate().SameState.Total.Letters, 1500u);
    EXPECT_EQ(f.info.OtherStates.Total.Letters, 400u);

    f.spec.Manifest.State = 2;
    const ManifestInfo& vic = f.Calculate();
    EXPECT_EQ(vic.SameState.Total.Letters, 400u);
    EXPECT_EQ(vic.OtherStates.Total.Letters, 1500u);
    EXPECT_EQ(vic.OtherStates.Direct.Trays, 4u + 2u);
}

}  // namespace
