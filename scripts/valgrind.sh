#!/usr/bin/env bash
# Runs the unit tests, and through them every fern-render process they start, under valgrind's
# memcheck: any invalid access, use of an undefined value or leak fails. BUILD (default build/)
# holds an ordinary build of the tests. Skipped, with a message, where valgrind is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if ! command -v valgrind >/dev/null; then
  echo "valgrind is not installed: memcheck skipped"
  exit 0
fi

# valgrind computes x87 extended precision in 64 bits, so the bit-exact orbit, the tests that
# tell extended values from doubles (the cut points worked out by hand, where the sample locator's
# doubles serve, a projection's order of extended operations) and the check that the IFS chain
# groups' x87 steps are used cannot hold under it; everything else must. The exhaustive checks of the map choice and the long
# chain orbits are pure arithmetic over little memory, which valgrind would take many minutes over.
# Some of fern-render's whole-program tests cannot hold under it either: its allocator aborts
# where a failed allocation would throw; valgrind itself does not fit under the address-space
# limit that keeps a render from making its threads; the file-case table drives a
# 20-million-point render and a shell loop of small programs that valgrind, following every
# child, slows past the time-out; and valgrind runs one thread at a time and delivers a signal
# only when the thread it picks is scheduled, so the bound on how soon a signal stops a threaded
# render cannot hold; for the same reason a cancel from another thread may wait for minutes on a
# drawing of ten billion points. The sanitizer build runs them all. The same holds for the tests
# that catch a program at the moment a file appears or is renamed, and valgrind's own memory would
# hide what reading a large definition file takes.
declare -A filters=([fern_tests]='-FernOrbit.FollowsTheExtendedPrecisionModelToTheBit:FernMapForOutput.*:FernChain.GivesThePlainOrbitToTheBitOverLongRunsInPiecesOfAnySize'
  [ifs_tests]='-DefinitionFile.NumbersAreTheNearestExtendedValues:Chain.ExtendedArithmeticRoundedWhenStored:CutPoints.AgreeWithMapChoiceForEveryOutput:CutPoints.LimitsAreTheLargestOutputsAtOrBelowEachSum:ChainGroup.*OverLongRuns:ChainGroup.StepsOnTheX87OnThisProcessor:SampleLocator.*:Projection.AnyAngle:Projection.ShowsInTheOrderWrittenDown'
  [fern_render_tests]='-FernRender.RunningOutOfMemoryIsStatusOneAndLeavesNoFile:FernRender.ThreadsThatCannotBeMadeLeaveThePictureAsOneThreadDrawsIt:FernRender.FileCasesLeaveThePictureOrTheOldFileAndNothingElse:FernRender.ALongRenderShowsProgressOnATerminal:FernRender.ASignalStopsEveryThreadAndLeavesNoFile:FernRender.ASignalOnceThePictureIsInPlaceEndsTheRunWithSuccess:FernRender.ADensityPicturesMemoryDoesNotMultiplyWithItsThreads'
  [fern_render_ifs_tests]='-FernRenderIfs.ALargeFileIsReadWithinTwelveTimesItsSizeOrRefusedInOneSentence'
  [form_compiler_tests]='-FormCompiler.ASignalWhileWritingLeavesNothingAndTheOldFile'
  [render_tests]='-Drawing.ACancelFromAnotherThreadEndsTheDrawingInProgress')
# The tests under an X server or Wine and the stress tests are not unit tests: they drive whole
# programs for a while, which valgrind would slow down fifty-fold; the first and last run under
# the sanitizers instead, and the Windows executable is not a Linux program at all.
gui_pattern='_(e2e|stress)_tests$|^win32_tests$'

mkdir -p "$build/valgrind"
pids=() names=()
for program in "$build"/bin/*_tests; do
  name=$(basename "$program")
  [[ $name =~ $gui_pattern ]] && continue
  valgrind -q --vgdb=no --trace-children=yes --error-exitcode=99 --leak-check=full \
    --errors-for-leak-kinds=definite,indirect,possible "$program" --gtest_brief=1 \
    --gtest_filter="${filters[$name]:-*}" >"$build/valgrind/$name.log" 2>&1 &
  pids+=($!) names+=("$name")
done

failed=0
for i in "${!pids[@]}"; do
  status=0
  wait "${pids[$i]}" || status=$?
  if [ "$status" -eq 0 ]; then
    echo "memcheck ${names[$i]}: clean"
  else
    failed=1
    echo "memcheck ${names[$i]}: FAILED (status $status, 99 = memcheck errors):" >&2
    tail -40 "$build/valgrind/${names[$i]}.log" >&2
  fi
done
exit $failed
