#pragma once

// CRC-16/X.25 (ISO 3309, HDLC): polynomial 0x1021 reflected, initial value
// 0xFFFF, final XOR 0xFFFF; the value Qt's two-argument qChecksum gives.
// qChecksum works four bits at a time; this one reads eight bytes per step
// through eight 256-entry tables (slicing by eight), several times faster.
// Pure; safe on any thread.

#include <QtGlobal>

#include <cstddef>

quint16 crc16X25(const void *data, std::size_t size);
