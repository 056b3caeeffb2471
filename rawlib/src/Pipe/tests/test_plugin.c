/* A plug-in of the old kind for the wrapper tests, written against the raw record layout: it
   answers the stage query from settings the test makes, keeps a copy of the last record it got
   for each layer position, fills the temp image and reads a tile sample through callbacks the
   test hands it in its interface block. */
#include <stdint.h>
#include <string.h>

typedef void (*FillTempFn)(void* tile, uint16_t value);
typedef void (*ReadSampleFn)(void* tile, uint16_t* out);

struct TestPluginBlock
{
    void* tables[16]; /* tables[0]: FillTempFn, tables[1]: ReadSampleFn */
};

int testPluginQueryAnswer = 1;
int testPluginWantsCopy = 0;
int testPluginSetsTemp = 0;
int testPluginCalls = 0;
unsigned char testPluginLastRecord[336];
unsigned char testPluginRecords[2][336]; /* by layer position 0 and 1 */
uint16_t testPluginSeen[3];

_Bool testPluginQuery(struct TestPluginBlock* block, unsigned char* record, int* wantsCopy)
{
    (void)block;
    (void)record;
    if (testPluginWantsCopy)
        *wantsCopy = 1;
    return testPluginQueryAnswer != 0;
}

int testPluginRoutine(struct TestPluginBlock* block, unsigned char* record)
{
    void* tile;
    int32_t position;
    memcpy(testPluginLastRecord, record, sizeof testPluginLastRecord);
    ++testPluginCalls;
    memcpy(&tile, record + 0, sizeof tile);
    memcpy(&position, record + 48, sizeof position);
    if (position == 0 || position == 1)
        memcpy(testPluginRecords[position], record, sizeof testPluginRecords[position]);
    if (position == 0 && block->tables[1])
        ((ReadSampleFn)block->tables[1])(tile, testPluginSeen);
    if (position > 0 && block->tables[0]) {
        ((FillTempFn)block->tables[0])(tile, 65535);
        record[64] = (unsigned char)(testPluginSetsTemp ? 1 : 0);
    }
    return 0;
}
