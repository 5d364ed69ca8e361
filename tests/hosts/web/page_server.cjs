// SPDX-License-Identifier: GPL-2.0-or-later
// The page's server (tools/serve-page) on 127.0.0.1 for a test, with the
// address it says it serves at; PORT, if given, is the port to take (a
// server started again where it was); EXTRA, more of its arguments.
'use strict';

const path = require('path');
const { spawn } = require('child_process');

const root = path.resolve(__dirname, '../../..');

function startServer(siteDir, port, extra = []) {
  const server = spawn(path.join(root, 'tools/serve-page'),
    [siteDir, ...(port ? ['--port', String(port)] : []), ...extra], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let out = '';
    server.stdout.on('data', (chunk) => {
      out += chunk;
      const found = /QUINDRAVOLEX is at (http:\/\/127\.0\.0\.1:\d+\/)/.exec(out);
      if (found) resolve({ server, url: found[1] });
    });
    server.on('exit', (code) => reject(new Error(`the server ended: ${code}`)));
  });
}

module.exports = { startServer };
