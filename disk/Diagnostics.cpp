// The switches of the disk's diagnostic output.
#include "disk/Diagnostics.h"

#include "engine/render/StateStack.h"
#include "engine/scene/MeshBuild.h"

#include <cstdlib>
#include <cstring>

namespace {

// Both switches start off, so until RequestDiagnostics is called the environment alone decides.
DiskDiagnostics g_requested;

bool AskedInEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    // Unset, empty and exactly "0" mean no; any other text means yes, even "false" or "00".
    return value && *value && std::strcmp(value, "0") != 0;
}

} // namespace

void RequestDiagnostics(const DiskDiagnostics& asked)
{
    g_requested = asked;
}

DiskDiagnostics GetDiagnostics()
{
    DiskDiagnostics diagnostics;
    // The sources are or-ed: "0" in the environment cannot turn off a trace the options requested.
    diagnostics.bTraceStates = g_requested.bTraceStates || AskedInEnvironment("DISK_TRACE_STATES");
    diagnostics.bTraceImport = g_requested.bTraceImport || AskedInEnvironment("DISK_TRACE_IMPORT");
    return diagnostics;
}

void ApplyDiagnostics()
{
    const DiskDiagnostics diagnostics = GetDiagnostics();
    CSmartStack::s_bTrace = diagnostics.bTraceStates;
    qex::SetMeshBuildProgress(diagnostics.bTraceImport);
}
