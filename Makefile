# A thin layer over the CMake presets. `make demo` runs the main job, `make test` every test.

SCENARIO ?= scenarios/fight/demo_ambush.json

.PHONY: demo test check soak bench deps linux linux-asan windows clean

deps:
	@tools/install-deps.sh

linux: deps
	cmake --preset linux >/dev/null
	cmake --build --preset linux

linux-asan: deps
	cmake --preset linux-asan >/dev/null
	cmake --build --preset linux-asan

# Windows: dist/drawl.asi, the stand-in ScriptHookRDR2.dll and drawl-sim.exe, run under wine.
windows: deps
	cmake --preset windows >/dev/null
	cmake --build --preset windows

# The release: dist/drawl-VERSION-win64.zip (drawl.asi, the guide, the licence, and the
# recording build in record/), built by the windows preset with everything else.
.PHONY: dist
dist: windows
	@ls -t dist/drawl-*-win64.zip | head -n 1

WINE_SIM = tests/wine/wine-run.sh build/windows/wineprefix build/windows/drawl-sim.exe --plugin dist/drawl.asi

demo: linux windows
	@mkdir -p build/demo
	build/linux/drawl-sim run $(SCENARIO) >build/demo/linux.txt; status=$$?; cat build/demo/linux.txt; exit $$status
	$(WINE_SIM) run $(SCENARIO) >build/demo/wine.txt; status=$$?; cat build/demo/wine.txt; exit $$status
	@if cmp -s build/demo/linux.txt build/demo/wine.txt; then \
	  echo "Under wine, the shipped drawl.asi said the same lines at the same moments as the Linux build: the two timelines are identical, byte for byte."; \
	else \
	  echo "The wine run's timeline differs from the Linux run's:"; diff build/demo/linux.txt build/demo/wine.txt; exit 1; \
	fi

test: linux linux-asan windows
	ctest --preset linux
	ctest --preset linux-asan
	ctest --preset windows

# The quick loop while editing: the Linux build and its tests; no wine, no sanitizers, no fuzzing.
check: linux
	ctest --preset linux

# The long soak: 120 simulated hours of random worlds, every line family's spacing checked.
soak: linux
	build/linux/drawl-soak --hours 10 --seeds 12 --jobs $(shell nproc) --every-family

# The frame cache's benchmark: every world, cached and uncached side by side.
BENCH_ARGS ?=
bench: linux
	build/linux/drawl-bench $(BENCH_ARGS)

clean:
	rm -rf build dist
