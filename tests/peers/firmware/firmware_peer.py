"""An independent MODBUS RTU peer for the firmware update: pymodbus serving a
serial line (one end of a socat pseudo-terminal pair) as one slave that
stores what it receives.

Every function-6 write and every function-21 file-record write is appended to
the event file as one line, flushed at once:
    write <register> <value>
    record <file> <record> <hex data>
"ready" is written first, once the server listens.

Usage: firmware_peer.py <serial device> <slave address> <event file> [<refused record>]
A refused record number makes that file-record write answer exception 4.
"""
import asyncio
import sys

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.file_message import WriteFileRecordRequest, WriteFileRecordResponse
from pymodbus.pdu import ExceptionResponse, ModbusExceptions
from pymodbus.server.async_io import StartAsyncSerialServer
from pymodbus.transaction import ModbusRtuFramer

device, slave, event_path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
refused = int(sys.argv[4]) if len(sys.argv) > 4 else -1
events = open(event_path, "a", encoding="ascii")


def note(line):
    events.write(line + "\n")
    events.flush()


class LoggedBlock(ModbusSequentialDataBlock):
    def setValues(self, address, values):
        super().setValues(address, values)
        values = values if isinstance(values, list) else [values]
        for i, v in enumerate(values):
            # The data block counts from 1: register n is address n + 1.
            note("write %d %d" % (address - 1 + i, v))


def execute(self, context):
    for r in self.records:
        if r.record_number == refused:
            return ExceptionResponse(self.function_code, ModbusExceptions.SlaveFailure)
    for r in self.records:
        note("record %d %d %s" % (r.file_number, r.record_number, bytes(r.record_data).hex()))
    return WriteFileRecordResponse(self.records)


WriteFileRecordRequest.execute = execute

holding = LoggedBlock(0, [0] * 1000)
store = ModbusSlaveContext(hr=holding, zero_mode=False)
context = ModbusServerContext(slaves={slave: store}, single=False)


async def main():
    server = await StartAsyncSerialServer(
        context=context, framer=ModbusRtuFramer, port=device, baudrate=115200, defer_start=True
    )
    await server.start()
    note("ready")
    await server.serve_forever()


asyncio.run(main())
