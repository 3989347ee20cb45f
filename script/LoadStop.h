#pragma once

// Why a load of the definitions or the story did not go on to play: the entry tells a
// stop that was asked for (a compile-only start) from a failure it must report.
enum class LoadStop {
    None,            // the load went on (or has not run)
    AsAsked,         // a compile-only start compiled cleanly
    CompileFailed,   // "compile.log" says why
    SourceMissing,   // a compile-only start without its source
    ProgramMissing,  // no compiled program to play
    ProgramDamaged,  // a compiled program that cannot be read or decoded
    NoStage,         // the stage's surfaces could not be made
};
