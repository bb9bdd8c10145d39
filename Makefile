# Entry points; the work lives in scripts/.
.PHONY: setup build run dev test bench soak fuzz fmt lint clean release package

setup:
	scripts/setup

build: setup
	scripts/build debug

run:
	scripts/run

dev: setup
	scripts/dev

test:
	scripts/test

bench:
	scripts/bench

soak:
	scripts/soak

fuzz: setup
	scripts/fuzz

fmt:
	scripts/fmt

lint:
	scripts/lint

release: setup
	scripts/release

package: setup
	scripts/package

clean:
	rm -rf build ui/dist
