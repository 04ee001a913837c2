/*
 * Checks that recorder_model_for hands each model type its family's shared model object and gives
 * null for unknown types. It then drives the Pelion model against a simulated recorder through a
 * configuration read, the block size per type and measure reads, using the count of requests to
 * show how many records each type asks for at once.
 */
#include "pelion_fixture.h"
#include "recorder_access/recorder_model.h"

using namespace tessaly;
using namespace tessaly::testing;

TEST(RecorderModel, EachFamilyHasItsModel)
{
    // The numeric types 1, 9 and 10 all belong to the Pelion family; 0, 11 and 255 have no model.
    for (std::uint8_t type : {1, 9, 10})
        EXPECT_EQ(recorder_model_for(type), &pelion_model()) << int(type);
    EXPECT_EQ(recorder_model_for(ModelType::PelionDunmarkN), &pelion_model());
    EXPECT_EQ(recorder_model_for(ModelType::Sorvex), &sorvex_model());
    EXPECT_EQ(recorder_model_for(ModelType::SorvexN), &sorvex_model());
    EXPECT_EQ(recorder_model_for(ModelType::QV8), &qv8_model());
    EXPECT_EQ(recorder_model_for(ModelType::DunmarkN), &qv8_model());
    EXPECT_EQ(recorder_model_for(ModelType::TalvoT), &talvo_model());
    EXPECT_EQ(recorder_model_for(ModelType::TalvoTH), &talvo_model());
    EXPECT_EQ(recorder_model_for(ModelType::Quenby), &quenby_model());
    for (std::uint8_t type : {0, 11, 255})
        EXPECT_EQ(recorder_model_for(type), nullptr) << int(type);
}

class PelionModel : public PelionTest {
protected:
    void SetUp() override
    {
        PelionTest::SetUp();
        reach = Reach::InMemory;
    }
};

TEST_F(PelionModel, ReadsTheConfigurationAndMeasuresByTheFamilysBlocks)
{
    peers::PelionSetup setup;
    setup.channels = 8;
    start(setup);
    // Six records a minute apart are added, each with all eight channels holding 10 * i, so the
    // last record holds 50.
    for (int i = 0; i < 6; ++i)
        recorder->addMeasure(peers::PelionMeasureRecord(2025, 3, 1, 10, i, 0, std::vector<std::int16_t>(8, std::int16_t(10 * i)), 8));

    LoggerRecord record;
    record.IdSlave = 1;
    record.Type = ModelType::PelionSorvexN;
    recorder_model& model = *recorder_model_for(record.Type);
    pelion_tables tables;
    ASSERT_EQ(model.read_config(record, tables), kMbOk);
    EXPECT_EQ(record.NbVoies, 8);
    EXPECT_EQ(record.Entete1, QStringLiteral("Velka"));

    // Type 9 with 8 channels asks 5 records at once, type 10 six, type 1 one.
    EXPECT_EQ(model.measure_block_size(record), 5);
    record.Type = ModelType::PelionDunmarkN;
    EXPECT_EQ(model.measure_block_size(record), 6);
    record.Type = ModelType::Pelion;
    EXPECT_EQ(model.measure_block_size(record), 1);

    std::array<MeasureRecord, 6> out{};
    std::int16_t read = 0;
    record.Type = ModelType::PelionDunmarkN;
    sim->clearRequests();
    // Type 10 fetches all six records in one request. Type 1 needs one request per record, so
    // three records take three requests.
    ASSERT_EQ(model.read_measures(record, out, 0, 6, read), kMbOk);
    EXPECT_EQ(read, 6);
    EXPECT_EQ(sim->requests().size(), 1u);
    // The stored 50 reads as 5.0, which shows the values are kept in tenths.
    EXPECT_FLOAT_EQ(out[5].Valeurs(8).Valeur, 5.0f);
    record.Type = ModelType::Pelion;
    sim->clearRequests();
    ASSERT_EQ(model.read_measures(record, out, 0, 3, read), kMbOk);
    EXPECT_EQ(read, 3);
    EXPECT_EQ(sim->requests().size(), 3u);
}
