#include "positionrecord.h"

QMutex positionRecordsMutex;
std::vector<PositionRecord> positionRecords;
