// Starting other programs: always a program and its own arguments, never a
// command line handed to a shell.
#pragma once

#include <QString>
#include <QStringList>

namespace maskcraft {

// The system information program: the first of hardinfo2, hardinfo and
// kinfocenter found on PATH, as an absolute path; empty when none is there.
QString FindSystemInfoProgram();

// Starts a program, detached. False, with nothing started, when it could not
// be started.
bool StartProgram(const QString& program, const QStringList& arguments = {});

}  // namespace maskcraft
