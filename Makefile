# A thin layer over the CMake presets. `make demo` runs the main job, `make test` every test.

SCENARIO ?= scenarios/quiet_world.json

.PHONY: demo test deps linux linux-ubsan clean

deps:
	@tools/install-deps.sh

linux: deps
	cmake --preset linux >/dev/null
	cmake --build --preset linux

linux-ubsan: deps
	cmake --preset linux-ubsan >/dev/null
	cmake --build --preset linux-ubsan

demo: linux
	build/linux/drawl-sim run $(SCENARIO)

test: linux linux-ubsan
	ctest --preset linux
	ctest --preset linux-ubsan

clean:
	rm -rf build dist
