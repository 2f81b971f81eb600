# Two entry points: `make run` and `make test`. Both install what the build needs
# when it is missing (Debian packages), so a fresh machine needs nothing else.
# `make install` and `make uninstall` put the program in place and take it away.

JOBS     ?= $(shell nproc)
BUILD    ?= build
TESTBUILD ?= build-asan

# command -> Debian package that provides it. RUN_TOOLS is all that building and running
# the program needs; TOOLS and HEADERS are what the tests, fuzzers and benchmarks use.
RUN_TOOLS := cmake:cmake g++:g++ make:make
TOOLS := tmux:tmux setfattr:attr getfattr:attr zip:zip \
         mkfs.fat:dosfstools fsck.fat:dosfstools clang++:clang setfacl:acl mcopy:mtools mdir:mtools \
         sshfs:sshfs fusermount3:fuse3 ssh-keygen:openssh-client script:bsdutils screen:screen \
         unzip:unzip zipinfo:unzip arj:arj lha:lhasa python3:python3 groff:groff man:man-db
# file -> Debian package (headers, and programs that live outside a user's PATH)
HEADERS := /usr/include/gtest/gtest.h:libgtest-dev /usr/include/gmock/gmock.h:libgmock-dev \
           /usr/include/benchmark/benchmark.h:libbenchmark-dev /usr/sbin/sshd:openssh-server \
           /usr/sbin/mount.cifs:cifs-utils /usr/sbin/mount.nfs:nfs-common

.PHONY: run test deps deps-run build build-test install uninstall fuzz bench clean

# Installs the missing packages of the tool and file lists given in $(1) and $(2).
define install_missing
	@missing=""; \
	for t in $(1); do c=$${t%%:*}; p=$${t##*:}; \
	  command -v $$c >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	for h in $(2); do f=$${h%%:*}; p=$${h##*:}; \
	  [ -e $$f ] || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  SUDO=""; [ "$$(id -u)" = 0 ] || SUDO=sudo; \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi
endef

deps-run:
	$(call install_missing,$(RUN_TOOLS),)

deps:
	$(call install_missing,$(RUN_TOOLS) $(TOOLS),$(HEADERS))

build: deps-run
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKYP_TESTS=OFF >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target kyp2

# make run ARGS='/srv/data' starts the program there.
run: build
	./$(BUILD)/kyp2 $(ARGS)

# make install puts kyp2 in PREFIX/bin, its help and sample settings in
# PREFIX/share/kyp2, the sample in PREFIX/share/doc/kyp2 and the manual page in
# PREFIX/share/man/man1; DESTDIR stages it for a package. The program is built for
# PREFIX, so it finds its help there from any directory. make uninstall (with the same
# DESTDIR) removes what the last install listed (build/install_manifest.txt).
PREFIX  ?= /usr/local
DESTDIR ?=

install: deps-run
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKYP_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX='$(abspath $(PREFIX))' >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target kyp2
	DESTDIR='$(if $(DESTDIR),$(abspath $(DESTDIR)))' cmake --install $(BUILD)

uninstall:
	DESTDIR='$(if $(DESTDIR),$(abspath $(DESTDIR)))' cmake --build $(BUILD) --target uninstall

build-test: deps
	cmake -S . -B $(TESTBUILD) -DCMAKE_BUILD_TYPE=Debug -DKYP_SANITIZE=ON -DKYP_TESTS=ON -DKYP_WERROR=ON >/dev/null
	cmake --build $(TESTBUILD) -j $(JOBS)

test: build-test
	cd $(TESTBUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

fuzz: deps
	CXX=clang++ cmake -S . -B build-fuzz -DKYP_FUZZ=ON -DKYP_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build-fuzz -j $(JOBS)

bench: deps
	cmake -S . -B build-bench -DKYP_BENCH=ON -DKYP_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build build-bench -j $(JOBS)

clean:
	rm -rf $(BUILD) $(TESTBUILD) build-fuzz build-bench
