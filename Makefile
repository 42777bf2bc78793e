# The front door: every job of the project starts here.
#   make test   install what the build needs, build three times (optimised, ASan+UBSan, TSan) and
#               run every test in the first two, the tests that use threads in the third
#   make demo   the main job: render demo audio through the built plug-in module
#   make bench  build and run the benchmarks
#   make bench-peers  install the peer LV2 plug-ins, run Korvel's LV2 build beside them
#   make install  put the LV2 bundle in ~/.lv2, the VST3 bundle in ~/.vst3 and Korvel.clap in
#                 ~/.clap (or LV2_INSTALL_DIR, VST3_INSTALL_DIR, CLAP_INSTALL_DIR)

JOBS        ?= $(shell nproc)
BUILD       ?= build
ASAN_BUILD  ?= build-asan
TSAN_BUILD  ?= build-tsan
BENCH_BUILD ?= build-bench
CMAKE_FLAGS ?=
LV2_INSTALL_DIR ?= $(HOME)/.lv2
VST3_INSTALL_DIR ?= $(HOME)/.vst3
CLAP_INSTALL_DIR ?= $(HOME)/.clap

SANITIZER_ENV = ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1 \
                UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# ThreadSanitizer runs only the programs and tests that use threads: the concurrent setter,
# parameter, state and editor tests, the render paths with the editor animating, the thread
# stress test, and the VST3 and CLAP editors run by their hosts' loops (the CLAP tests drive input
# from a thread). A test that starts threads belongs in TSAN_TESTS. The address space is laid out
# without randomisation, which ThreadSanitizer's memory map needs on some kernels.
TSAN_TARGETS = support_tests IPlug_tests equaliser_tests plugin_tests editor_tests \
               host_module_tests host_editor_tests host_stress_tests vst3_editor_tests \
               clap_gui_tests
TSAN_TESTS   = Concurrent|AnotherThread|MayOverlap|HoldsTheLock|WhileAudioRenders|WhileTheEditorAnimates|OnlyCountsTheCallingThread|ThreadStress|KorvelVst3Editor\.|KorvelClapGui\.
TSAN_ENV     = TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

.PHONY: all deps build test test-release test-asan test-tsan bench bench-peers demo install format clean

all: build

deps:
	@scripts/install-deps

CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DKORVEL_ASSERTIONS=ON $(CMAKE_FLAGS)

build: deps
	$(CONFIGURE)
	cmake --build $(BUILD) -j$(JOBS)

test: deps
	$(MAKE) --no-print-directory test-release
	$(MAKE) --no-print-directory test-asan
	$(MAKE) --no-print-directory test-tsan

test-release: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

test-asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
	      -DKORVEL_SANITIZE=ON -DKORVEL_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j$(JOBS)

test-tsan:
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
	      -DKORVEL_SANITIZE_THREAD=ON -DKORVEL_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(TSAN_BUILD) -j$(JOBS) --target $(TSAN_TARGETS)
	cd $(TSAN_BUILD) && $(TSAN_ENV) setarch $$(uname -m) -R \
	  ctest --output-on-failure --no-tests=error -j$(JOBS) -R '$(TSAN_TESTS)'

bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DKORVEL_ASSERTIONS=OFF -DKORVEL_BUILD_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j$(JOBS)
	@for b in $(BENCH_BUILD)/bench/*_bench; do echo "== $$b"; $$b || exit 1; done

# Korvel's LV2 bundle (built in the same folder) and the Debian peers, one run, one table.
bench-peers:
	@scripts/install-deps --peers
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DKORVEL_ASSERTIONS=OFF -DKORVEL_BUILD_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j$(JOBS)
	$(BENCH_BUILD)/bench/peers/peers_bench

# A few seconds of synthesised drums, bass and pad, rendered through the module with settings
# that are clearly audible: more drive, a low-shelf and high-shelf lift, a mid cut, Soft Tran.
# A screenshot of the editor and a picture of the frequency response with the same settings land
# beside the audio; the response picture carries harmonics 2 to 5 in a panel of its own.
DEMO_DIR    ?= $(BUILD)/demo
DEMO_INPUT  := $(DEMO_DIR)/korvel-demo-input.wav
DEMO_OUTPUT := $(DEMO_DIR)/korvel-demo-output.wav
DEMO_EDITOR := $(DEMO_DIR)/korvel-demo-editor.png
DEMO_RESPONSE := $(DEMO_DIR)/korvel-demo-response.png
DEMO_SETTINGS = --set Drive=9 --set "Low Shelf Gain=6" --set "Mid Freq=2.5" --set "Mid Gain=-6" \
                --set "High Shelf Gain=5" --set "Soft Tran=0.6" --set Output=-4

# The demo builds only what it runs (korvel-host loads the module), not the tests and benchmarks.
DEMO_TARGETS := Korvel.aaxplugin korvel-host korvel-demo-input

demo: deps
	$(CONFIGURE)
	cmake --build $(BUILD) -j$(JOBS) --target $(DEMO_TARGETS)
	@mkdir -p $(DEMO_DIR)
	@$(BUILD)/korvel-demo-input $(DEMO_INPUT)
	@$(BUILD)/korvel-host render $(DEMO_INPUT) $(DEMO_OUTPUT) $(DEMO_SETTINGS)
	@$(BUILD)/korvel-host editor --screenshot $(DEMO_EDITOR) $(DEMO_SETTINGS) >/dev/null
	@$(BUILD)/korvel-host response $(DEMO_RESPONSE) --harmonics 5 $(DEMO_SETTINGS) >/dev/null
	@echo "input:  $(DEMO_INPUT)"
	@echo "output: $(DEMO_OUTPUT)"
	@echo "editor: $(DEMO_EDITOR)"
	@echo "response: $(DEMO_RESPONSE)"

# The bundle replaces an older one of the same name, so no file of a previous build stays behind.
install: build
	cmake -E make_directory "$(LV2_INSTALL_DIR)"
	cmake -E rm -rf "$(LV2_INSTALL_DIR)/Korvel.lv2"
	cmake -E copy_directory $(BUILD)/plugins/Korvel.lv2 "$(LV2_INSTALL_DIR)/Korvel.lv2"
	@echo "installed: $(LV2_INSTALL_DIR)/Korvel.lv2"
	cmake -E make_directory "$(VST3_INSTALL_DIR)"
	cmake -E rm -rf "$(VST3_INSTALL_DIR)/Korvel.vst3"
	cmake -E copy_directory $(BUILD)/plugins/Korvel.vst3 "$(VST3_INSTALL_DIR)/Korvel.vst3"
	@echo "installed: $(VST3_INSTALL_DIR)/Korvel.vst3"
	cmake -E make_directory "$(CLAP_INSTALL_DIR)"
	cmake -E copy $(BUILD)/plugins/Korvel.clap "$(CLAP_INSTALL_DIR)/Korvel.clap"
	@echo "installed: $(CLAP_INSTALL_DIR)/Korvel.clap"

format:
	find IPlug bindings equaliser presets graphics editor platform host tests bench -name '*.cpp' -o -name '*.h' 2>/dev/null \
	  | xargs -r clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(BENCH_BUILD)
