// SPDX-License-Identifier: GPL-2.0-or-later
// What the page's scripts share through the window, for TypeScript's check of
// them (www/tsconfig.json): the page's words for the online mode, the testing
// aids, and the compiled game's Module as the page and the web host use it.
// Nothing is built from this file.

interface QvPage {
  onlineServerMissing(text?: string): void;
  endWords: (() => string | null) | null;
  copyOnClick(button: Element, address: HTMLInputElement): void;
  published: boolean;
}

// The wire between the web host and the other page (online.js).
interface QvNet {
  role(): number;
  send(reliable: boolean, bytes: Uint8Array): void;
  next(): Uint8Array | null;
  [more: string]: unknown;
}

interface QvModule {
  canvas: HTMLCanvasElement;
  locateFile(name: string, prefix: string): string;
  preRun?: Array<() => void>;
  print?(text: string): void;
  printErr?(text: string): void;
  onAbort?(what: string): void;
  // Emscripten's runtime, once the module is loaded.
  addRunDependency?(id: string): void;
  removeRunDependency?(id: string): void;
  ccall?(name: string, returns: string, types: string[], args: unknown[]): unknown;
  _qv_pad?(
    index: number, buttons: number, stickX: number, leftTrigger: number, rightTrigger: number, happened: number,
  ): number;
  _qv_pad_gone?(index: number): void;
  // What the web host calls and reads.
  qvPresent(pixels: Uint8Array): void;
  qvStage(name: string): void;
  qvPads(car1: number, car2: number): void;
  qvEnded(): void;
  qvRecorded(line: string): void;
  qvRestart(): void;
  qvTrace?: (line: string) => void;
  qvShownTrace?: (line: string) => void;
  qvPressed?: (line: string) => void;
  qvRefused(line: number): void;
  qvWatchScript?: string;
  // Watching a match while it is played (watch.js).
  qvWatchLive?: boolean;
  qvStreamState?(state: string): void;
  qvHorizon?(line: string): void;
  qvMatchOver?(line: string): void;
  calledRun?: boolean;
  qvNet?: QvNet;
  qvWake?(): void;
}

declare var Module: QvModule;
declare var qvPage: QvPage;
declare var qvOnline: object;
declare var qvRecording: () => string;
declare var qvTraceLines: string[] | undefined;
declare var qvShownLines: string[] | undefined;
declare var qvPressLines: string[] | undefined;

// The watch link and the host's stream (watch.js), as online.js hands them over.
interface QvWatch {
  tell: ((word: object) => void) | null;
  paired(code: string, socket: WebSocket | null): void;
  watchCode(code: string): void;
  watching(count: number): void;
  unwatched(reason: string): void;
  heard(word: { watch?: unknown; watching?: unknown }): void;
}
declare var qvWatch: QvWatch;
declare var qvWatching: {
  state: string; states: string[]; at: number[]; watchers: number; script: string; ended: boolean;
};
